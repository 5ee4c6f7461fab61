/*
 * Turns the outcome of readFile into one of three paths: hand the result back, log and leave the
 * file, or log and rename it. The rename goes through setAside, which asks setAsideName for a free
 * name just before moving. No state is kept between calls.
 */
#include "engine/KeptFile.h"

#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the caller's own struct, so threads stamping at once share no buffer.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

}  // namespace

fs::path setAsideName(const fs::path& file) {
    const std::string base = fmt::format("{}.corrupt-{}", file.string(), utcStamp());
    fs::path candidate = base;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as a taken name.
    for (int n = 2; fs::symlink_status(candidate, ec).type() != fs::file_type::not_found; ++n) {
        candidate = fmt::format("{}-{}", base, n);
    }
    return candidate;
}

fs::path setAside(const fs::path& file, bool keepOriginal, std::string* error) {
    const fs::path target = setAsideName(file);
    std::error_code ec;
    if (keepOriginal)
        fs::copy_file(file, target, ec);
    else
        fs::rename(file, target, ec);
    if (!ec) return target;
    // The error pointer may be null; the empty path alone signals failure.
    if (error) *error = ec.message();
    return {};
}

std::optional<std::vector<std::uint8_t>> readKeptFile(const fs::path& file, std::uint64_t maxBytes, Log& log,
                                                      std::string_view owner) {
    std::string problem;
    ReadFailure failure = ReadFailure::Unreadable;
    auto bytes = readFile(file, maxBytes, &problem, &failure);
    // A missing file leaves here as an empty optional, before anything is logged.
    if (bytes || failure == ReadFailure::Missing) return bytes;
    if (failure == ReadFailure::Unreadable) {
        log.warning("{}: {}", owner, problem);
        return std::nullopt;
    }
    std::string why;
    const fs::path aside = setAside(file, false, &why);
    if (aside.empty()) {
        log.warning("{}: {}, and it cannot be set aside ({}); starting without it", owner, problem, why);
    } else {
        log.warning("{}: {}; set aside as {}, starting without it", owner, problem, quote(aside.string()));
    }
    return std::nullopt;
}

}  // namespace engine
