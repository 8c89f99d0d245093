#include "jobs/thread_start.h"

#include <cerrno>
#include <new>
#include <system_error>

TThreadStartError::TThreadStartError(int error) : std::runtime_error(NoThreadText(error)), Error(error) {}

int FailedThreadStartError(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TThreadStartError& refusal) {
        return refusal.Error;
    } catch (const std::system_error& refusal) {
        return refusal.code().value() != 0 ? refusal.code().value() : EAGAIN;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (...) {
        // Whatever else a start throws, the thread is not there: what it
        // needed was not to be had.
        return EAGAIN;
    }
}

std::string FailedThreadStartText(const std::exception_ptr& failure)
{
    return NoThreadText(FailedThreadStartError(failure));
}
