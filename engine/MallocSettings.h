#pragma once
// How the process's malloc keeps memory. Every board start frees the last board's 32 decoded
// pictures (a third of a megabyte each) and makes 32 new ones.
//
// - One arena: glibc gives each new thread that allocates an arena of its own, up to eight
//   per core, and an arena keeps what is freed into it. With every decode thread holding its
//   own share of earlier boards' pictures, the resident size grew from board to board. The
//   decoders make few large allocations, so they hardly wait on each other for the one.
// - Freed memory is kept for the next board rather than handed back to the system (no trim,
//   no separate mapping per picture): giving it back and faulting it in again, page by page,
//   cost a board start more than its decoding.

#include <cstddef>

namespace engine {

inline constexpr int kMallocArenas = 1;
/// Free memory at the top of the heap that is kept rather than returned.
inline constexpr std::size_t kMallocKeptBytes = std::size_t{64} << 20;
/// Blocks from this size up get a mapping of their own (returned to the system when freed).
inline constexpr std::size_t kMallocOwnMappingBytes = std::size_t{32} << 20;

/// Apply the settings above; call first thing in main, before any thread starts. Nothing on
/// a C library without them.
void applyMallocSettings();

}  // namespace engine
