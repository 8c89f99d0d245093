#pragma once

// Thread creation that the system refuses, for the tests of what a program
// does then: linked into a test program, it stands in for pthread_create,
// which std::thread, the run pool and Qt all call, and refuses with EAGAIN
// as a process at its thread limit is refused.

// From the `nth` thread made after this call on (1: the next one), every
// thread is refused.
void RefuseThreadsFrom(int nth);

// Every thread is made again.
void AllowThreads();
