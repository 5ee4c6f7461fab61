#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/MemoryFloor.h"
#include "engine/MallocSettings.h"

// The benchmarks run with the malloc settings of the game itself.
int main(int argc, char** argv) {
    engine::applyMallocSettings();
    if (argc == 2 && std::strcmp(argv[1], "--memory-floor-child") == 0) return bench::runMemoryFloorChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
