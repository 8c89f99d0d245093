#pragma once

// A part of a run's job that may go on beside it, such as the run at dt/2
// of the step's estimate. On a worker of a run pool the part is offered to
// the pool's idle workers, so that a sweep of N workers keeps no more than
// N threads busy; elsewhere it gets a thread of its own. A part no thread
// has taken by the time its owner needs it runs on the owner's thread.

#include <functional>
#include <memory>

// One offered part, shared by its owner and the thread that runs it.
struct TSidePartState;

// Where the parts offered on a thread go; installed for a thread's lifetime
// by TSidePartScope. The receiver calls RunSidePart on some thread, or not at all.
using TSidePartSink = std::function<void(const std::shared_ptr<TSidePartState>& part)>;

// Runs `part` on the calling thread unless another thread has taken it.
void RunSidePart(const std::shared_ptr<TSidePartState>& part);

// While it lives, the parts offered on this thread go to `sink`.
class TSidePartScope {
public:
    explicit TSidePartScope(TSidePartSink sink);
    ~TSidePartScope();
    TSidePartScope(const TSidePartScope&) = delete;
    TSidePartScope& operator=(const TSidePartScope&) = delete;

private:
    TSidePartSink* previous_;
    TSidePartSink sink_;
};

class TSidePart {
public:
    // Offers `work` to the thread's sink, or starts a thread for it.
    explicit TSidePart(std::function<void()> work);
    // Without Finish (its owner failing): drops the part if no thread has
    // taken it, else waits for it to end; what it threw is lost.
    ~TSidePart();
    TSidePart(const TSidePart&) = delete;
    TSidePart& operator=(const TSidePart&) = delete;

    // Runs the part here if no thread has taken it, else waits for it to
    // end; then throws what the part threw, if anything. Once only.
    void Finish();

private:
    std::shared_ptr<TSidePartState> state_;
    bool finished_ = false;
};
