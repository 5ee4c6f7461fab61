/*
 * Serves assets from one folder: reading and the existence check both pass the name through the
 * same check of its text first, and an empty path carries a refusal back to them.
 */
#include "engine/FolderAssetReader.h"

#include <system_error>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace engine {

namespace {
// The largest shipped asset is a font or the packaged record store, a few megabytes.
constexpr std::uint64_t kMaxAssetBytes = std::uint64_t{64} << 20;
}  // namespace

FolderAssetReader::FolderAssetReader(std::filesystem::path folder, Log& log) : folder_(std::move(folder)), log_(log) {}

std::filesystem::path FolderAssetReader::locate(std::string_view name) const {
    const std::filesystem::path relative(name);
    // A rooted name can make operator/ drop all or part of folder_; on Windows "C:x" and "\x" do
    // so without being absolute, hence the separate root tests.
    bool leaves = name.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory();
    // Whole parts are compared: "a..b" passes, while "a/../b" is refused although it would end
    // inside the folder.
    for (const auto& part : relative) leaves = leaves || part == "..";
    if (leaves) {
        log_.error("assets: refused the asset name {}: it must stay inside the shipped assets", quote(name));
        return {};
    }
    return folder_ / relative;
}

std::optional<std::vector<std::uint8_t>> FolderAssetReader::read(std::string_view name) const {
    const std::filesystem::path file = locate(name);
    // locate has already logged the refusal.
    if (file.empty()) return std::nullopt;
    std::string error;
    auto bytes = readFile(file, kMaxAssetBytes, &error);
    if (!bytes) log_.error("assets: cannot read {}: {}", quote(name), error);
    return bytes;
}

bool FolderAssetReader::exists(std::string_view name) const {
    const std::filesystem::path file = locate(name);
    std::error_code ec;
    // With the error code, a failed lookup answers false instead of throwing; a directory answers
    // false too.
    return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

}  // namespace engine
