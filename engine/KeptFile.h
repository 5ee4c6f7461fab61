#pragma once
// The files the game keeps in its data folder, read with care: something that is not a
// regular file, or is larger than any file of its kind can be, is set aside under a new name
// so that the game starts as if it were missing and a person can still look at it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

/// A name beside `file` that nothing has yet: "<file>.corrupt-<UTC time>", with "-2", "-3"...
/// after it when a second one comes within the same second. Any thread.
std::filesystem::path setAsideName(const std::filesystem::path& file);

/// Move the file to setAsideName (or copy it there, with keepOriginal); the new name, or an
/// empty path with the reason in *error. Any thread.
std::filesystem::path setAside(const std::filesystem::path& file, bool keepOriginal = false,
                               std::string* error = nullptr);

/// readFile of a file the game keeps. Missing: nullopt without a word. Not a regular file, or
/// over maxBytes: set aside with a log line that names `owner` ("accounts"), and nullopt, so the
/// caller starts as with no file. Unreadable: a log line, nullopt, and the file left where it
/// is. Any thread; the log is thread-safe.
std::optional<std::vector<std::uint8_t>> readKeptFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                                                      Log& log, std::string_view owner);

}  // namespace engine
