#pragma once

// The permissions of a file the program makes, as the process's umask
// gives them. The umask is read once, when the program (or the module that
// holds this code) is loaded, before any thread of its own runs, and is
// never changed: another thread making a file meanwhile gets its own mode.

#include <sys/types.h>

// The process's umask as it was at load.
mode_t ProcessUmask();

// 0666 less the umask: what open(2) gives a new file outside a folder with a default ACL.
mode_t NewFileMode();
