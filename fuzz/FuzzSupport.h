#pragma once
// Shared by the fuzz targets: a scratch folder of this process, and the input as text.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

/// A folder of this process under the temporary folder, made once, emptied by the caller.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        auto made = std::filesystem::temp_directory_path() / ("lumapip-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(made);
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The input cut in two at its first "\n--\n" (for targets that read two files).
inline std::pair<std::string_view, std::string_view> split(std::string_view input) {
    const auto at = input.find("\n--\n");
    if (at == std::string_view::npos) return {input, {}};
    return {input.substr(0, at), input.substr(at + 4)};
}

}  // namespace fuzz
