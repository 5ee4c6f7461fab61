#pragma once
// The child process of the memory floor (MemoryFloorBench.cpp), run as
// `lumapip_bench --memory-floor-child`: prints its resident size in MB once loaded.

namespace bench {

/// Everything loaded, the resident size printed; the process's exit status.
int runMemoryFloorChild();

}  // namespace bench
