#pragma once

// Qt's raster painter and the clipboard's image conversion split work over
// Qt's global thread pool and wait for it. Once the pool's idle threads
// expire, a new one may be refused (a process at its thread limit), the
// work never runs and the window waits for ever. Called at start-up, before
// any thread could be refused: makes every thread the pool may use and
// keeps them for the program's life, so that work handed to the pool is
// queued for a thread that is there, never for one that cannot be made.
void KeepPainterThreads();
