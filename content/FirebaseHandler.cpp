#include "content/FirebaseHandler.h"

#include <algorithm>
#include <filesystem>

#include "engine/AtomicFile.h"
#include "engine/Engine.h"

std::optional<std::vector<std::uint8_t>> FirebaseHandler::loadImage(const std::string& path) {
    const std::filesystem::path file(path);
    std::error_code ec;
    if (!std::filesystem::is_directory(file.parent_path(), ec)) {
        engine().log().warning("Directory does not exist");
        return std::nullopt;
    }
    if (!std::filesystem::exists(file, ec)) {
        engine().log().warning("File does not exist");
        return std::nullopt;
    }
    std::string error;
    auto bytes = engine::readFile(file, &error);
    if (!bytes) {
        std::string shown = path;
        std::replace(shown.begin(), shown.end(), '/', '\\');
        engine().log().warning("Failed To Load Data from: " + shown);
        engine().log().warning("Error: " + error);
    }
    return bytes;
}
