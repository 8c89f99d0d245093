#pragma once

// The one way a thread that could not be started becomes the outcome of
// what it was to run, in the user's words.

#include "text/system_reason.h"

#include <exception>
#include <stdexcept>
#include <string>

// A thread the system would not make; `Error` is its reason (errno), and
// what() says it as NoThreadText does.
struct TThreadStartError : std::runtime_error {
    explicit TThreadStartError(int error);
    int Error;
};

// The error number of a start that threw `failure`: the system's refusal
// (std::system_error, TThreadStartError; EAGAIN where it carries none),
// ENOMEM for too little memory, EAGAIN for anything else a start may throw.
int FailedThreadStartError(const std::exception_ptr& failure);

// The outcome of a start that threw `failure`: the system's refusal
// (std::system_error, TThreadStartError), too little memory for the
// thread or for the list of threads made (std::bad_alloc), or anything
// else a start may throw, said as NoThreadText does.
std::string FailedThreadStartText(const std::exception_ptr& failure);
