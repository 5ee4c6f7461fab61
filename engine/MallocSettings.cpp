/*
 * Hands the C allocator three limits through mallopt, or does nothing where the platform's headers
 * lack any of those options.
 */
#include "engine/MallocSettings.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace engine {

void applyMallocSettings() {
#if defined(M_ARENA_MAX) && defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
    mallopt(M_ARENA_MAX, kMallocArenas);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kMallocKeptBytes));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMallocOwnMappingBytes));
#endif
}

}  // namespace engine
