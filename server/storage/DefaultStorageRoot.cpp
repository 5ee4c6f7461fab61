/*
 * Resolves the executable through Linux's /proc/self/exe, so the folder normally does not depend
 * on where the server was started.
 */
#include "server/storage/DefaultStorageRoot.h"

#include <system_error>

namespace server::storage {

std::filesystem::path defaultStorageRoot() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "storage";
    return executable.parent_path() / "storage";
}

}  // namespace server::storage
