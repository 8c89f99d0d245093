#include "tests/support/refused_threads.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace {

// Threads still to be made before the refusals begin; below 0, no refusal.
std::atomic<long> madeBeforeRefusal{-1};

} // namespace

void RefuseThreadsFrom(int nth) { madeBeforeRefusal.store(nth - 1); }

void AllowThreads() { madeBeforeRefusal.store(-1); }

// The program's own definition comes first in the symbol search, before
// the C library's, for the calls of every shared library too.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument)
{
    using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const TCreate create = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    long left = madeBeforeRefusal.load();
    while (left >= 0) {
        if (left == 0)
            return EAGAIN;
        if (madeBeforeRefusal.compare_exchange_weak(left, left - 1))
            break;
    }
    return create(thread, attributes, routine, argument);
}
