#pragma once
// CPU time of the whole process, every thread counted: on a shared machine a parallel
// decode's wall time says more about the neighbours than about the work.

#include <benchmark/benchmark.h>

#include <ctime>

namespace bench {

inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Measures from construction to destruction and reports "cpu_ms_all_threads" per iteration.
class ProcessCpuCounter {
public:
    explicit ProcessCpuCounter(benchmark::State& state) : state_(state), start_(processCpuSeconds()) {}
    ~ProcessCpuCounter() {
        const double perIteration = (processCpuSeconds() - start_) / static_cast<double>(state_.iterations());
        state_.counters["cpu_ms_all_threads"] = perIteration * 1e3;
    }

private:
    benchmark::State& state_;
    double start_;
};

}  // namespace bench
