// Thread creation refused for good from some seconds after the program
// starts, for the end-to-end tests of a program at its thread limit: loaded
// with LD_PRELOAD, it stands in for pthread_create. REFUSE_AFTER_S is the
// number of seconds from the program's start (default 4); REFUSE_ALLOW
// threads are still made after that (default 0), then every one is refused
// with EAGAIN until the program ends.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

namespace {

const auto started = std::chrono::steady_clock::now();

double FromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    return text ? std::strtod(text, nullptr) : fallback;
}

const double refuseAfterSeconds = FromEnvironment("REFUSE_AFTER_S", 4.0);
std::atomic<long> allowedAfter{static_cast<long>(FromEnvironment("REFUSE_ALLOW", 0.0))};

bool Refused()
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return seconds >= refuseAfterSeconds && allowedAfter.fetch_sub(1) <= 0;
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument)
{
    using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const TCreate create = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    if (Refused())
        return EAGAIN;
    return create(thread, attributes, routine, argument);
}
