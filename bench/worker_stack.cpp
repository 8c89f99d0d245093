// The stack a pool worker uses: runs of several kinds (each mode, a fault,
// a refusal, a stop) on a thread whose stack is painted first; the deepest
// byte changed is what the thread needed, its TLS and thread block
// included. The pool's stack size is chosen well above it.
//
// Usage: worker_stack

#include "jobs/run_record.h"
#include "jobs/sweep.h"

#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <vector>

namespace {

constexpr std::size_t kPainted = 4 << 20;
constexpr unsigned char kPaint = 0xA5;

void* RunSeveral(void*)
{
    TOrbitInputs inputs;
    inputs.Eccentricity = 0.005;
    inputs.Step = 2;
    inputs.StartAngle = 1.57;
    inputs.VelocityIncrement = 0.0;
    inputs.DriftOn = true;
    for (const TPlotMode mode : {pmHalfSumOfApsides, pmAxisMinusRadius, pmAxisMinusHalfSum}) {
        inputs.Mode = mode;
        RecordRun(inputs);
    }
    TOrbitInputs faulting = inputs;
    faulting.Eccentricity = 1;
    RecordRun(faulting);
    TOrbitInputs refused = inputs;
    refused.Step = -1;
    RecordRun(refused);
    RecordRun(inputs, [](double) { return false; });
    return nullptr;
}

} // namespace

int main()
{
    std::vector<unsigned char> stack(kPainted, kPaint);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack.data(), stack.size());
    pthread_t thread;
    if (pthread_create(&thread, &attributes, RunSeveral, nullptr) != 0) {
        std::perror("pthread_create");
        return 1;
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // The stack grows down from the top: the first changed byte from the bottom is its depth.
    std::size_t untouched = 0;
    while (untouched < stack.size() && stack[untouched] == kPaint)
        ++untouched;
    std::printf("worker stack used: %zu bytes\n", stack.size() - untouched);
    return 0;
}
