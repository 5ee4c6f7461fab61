#pragma once
// Where the platform keeps one user's data for one application: SDL's preference path
// ($XDG_DATA_HOME/<application> on Linux, the app's internal storage on a phone). No SDL
// header here: the app includes it.

#include <filesystem>
#include <string>

namespace engine {

/// The per-user data folder SDL gives `application` of `organisation` ("" for none), made
/// when missing; empty when SDL knows none (no home folder, or it cannot be made). Any thread.
std::filesystem::path sdlPreferencePath(const std::string& organisation, const std::string& application);

}  // namespace engine
