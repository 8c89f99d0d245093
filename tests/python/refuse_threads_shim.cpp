// Preloaded into Python: once REFUSE_THREADS_AFTER is set (to how many more
// threads may be made), pthread_create refuses the rest with EAGAIN, as a
// process at its thread limit is refused. Unset, threads are made as usual,
// so the interpreter and NumPy start normally.

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

namespace {

std::atomic<long> allowed{-1}; // threads still to be made; -1 before the first refusal is asked for

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument)
{
    using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const TCreate create = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    if (const char* after = std::getenv("REFUSE_THREADS_AFTER")) {
        long expected = -1;
        allowed.compare_exchange_strong(expected, std::atol(after));
        if (allowed.fetch_sub(1) <= 0)
            return EAGAIN;
    }
    return create(thread, attributes, routine, argument);
}
