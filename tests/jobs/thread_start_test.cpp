#include "jobs/thread_start.h"

#include "text/system_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

// Whatever a thread's start throws, it is said as the system's reason for
// one error number, the same for the window, a series and Python.
TEST(ThreadStart, EveryFailedStartHasOneErrorNumber)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        int error;
    };
    const Case cases[] = {
        {"the system's refusal", std::make_exception_ptr(std::system_error(EMFILE, std::generic_category())), EMFILE},
        {"a refusal without a number", std::make_exception_ptr(std::system_error(0, std::generic_category())), EAGAIN},
        {"our own refusal", std::make_exception_ptr(TThreadStartError(EPERM)), EPERM},
        {"too little memory", std::make_exception_ptr(std::bad_alloc()), ENOMEM},
        {"anything else", std::make_exception_ptr(std::runtime_error("odd")), EAGAIN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(FailedThreadStartError(k.failure), k.error);
        EXPECT_EQ(FailedThreadStartText(k.failure), "Не удалось запустить поток: " + SystemReason(k.error));
    }
}

} // namespace
