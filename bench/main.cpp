#include <benchmark/benchmark.h>

#include "engine/MallocSettings.h"

// The benchmarks run with the malloc settings of the game itself.
int main(int argc, char** argv) {
    engine::applyMallocSettings();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
