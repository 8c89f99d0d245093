#include "jobs/side_part.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

struct TSidePartState {
    std::function<void()> Work;
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Taken = false;
    bool Done = false;
    std::exception_ptr Failure;
    std::thread Own; // outside a pool: the part's own thread
};

namespace {

thread_local TSidePartSink* CurrentSink = nullptr;

// Claims the part for the calling thread; false when another has it.
bool Take(TSidePartState& part)
{
    std::lock_guard<std::mutex> lock(part.Mutex);
    if (part.Taken)
        return false;
    part.Taken = true;
    return true;
}

void Run(TSidePartState& part)
{
    std::exception_ptr failure;
    try {
        part.Work();
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(part.Mutex);
    part.Failure = failure;
    part.Done = true;
    part.Ended.notify_all();
}

} // namespace

void RunSidePart(const std::shared_ptr<TSidePartState>& part)
{
    if (Take(*part))
        Run(*part);
}

TSidePartScope::TSidePartScope(TSidePartSink sink) : previous_(CurrentSink), sink_(std::move(sink))
{
    CurrentSink = &sink_;
}

TSidePartScope::~TSidePartScope() { CurrentSink = previous_; }

TSidePart::TSidePart(std::function<void()> work) : state_(std::make_shared<TSidePartState>())
{
    state_->Work = std::move(work);
    if (CurrentSink) {
        (*CurrentSink)(state_);
        return;
    }
    // Without a thread to spare (a process or memory limit) the part waits
    // for Finish, and runs there: slower, the same result.
    try {
        const std::shared_ptr<TSidePartState> state = state_;
        state_->Own = std::thread([state] { RunSidePart(state); });
    } catch (...) {
    }
}

TSidePart::~TSidePart()
{
    if (finished_)
        return;
    // Without Finish the owner is failing: a part no thread has taken is
    // not run at all, one under way is waited for.
    if (Take(*state_)) {
        std::lock_guard<std::mutex> lock(state_->Mutex);
        state_->Done = true;
    }
    std::unique_lock<std::mutex> lock(state_->Mutex);
    state_->Ended.wait(lock, [this] { return state_->Done; });
    lock.unlock();
    if (state_->Own.joinable())
        state_->Own.join();
}

void TSidePart::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    RunSidePart(state_);
    std::unique_lock<std::mutex> lock(state_->Mutex);
    state_->Ended.wait(lock, [this] { return state_->Done; });
    lock.unlock();
    if (state_->Own.joinable())
        state_->Own.join();
    if (state_->Failure)
        std::rethrow_exception(state_->Failure);
}
