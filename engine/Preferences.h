#pragma once
// The device's key-value preference store: text and integer values by exact key
// (letter case and blanks count), kept in one small JSON file. Every change rewrites the
// whole file atomically, so a crash or a kill at any moment leaves the old store or the
// new one. A store that cannot be read is set aside under another name and the game
// starts with an empty one; nothing here throws.
//
// Main thread only: the game reads and writes preferences from its controllers, and
// service completions that touch them are delivered through the main-thread queue.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Log;

class Preferences {
public:
    using Value = std::variant<std::string, int>;

    /// Open the store kept in the file; a missing file is an empty store. The log must
    /// outlive the store.
    Preferences(std::filesystem::path file, Log& log);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// The text under the key; "" when the key is absent or holds an integer.
    std::string getString(std::string_view key) const;
    /// The integer under the key; 0 when the key is absent or holds text.
    int getInt(std::string_view key) const;
    /// Whether the key holds a value of either type.
    bool hasKey(std::string_view key) const;

    /// Store the text and write the store out. A failed write is logged; the value is
    /// still held for this run and goes out with the next successful write (see saveAgain).
    void setString(std::string_view key, std::string_view value);
    /// Store the integer and write the store out; failures as for setString.
    void setInt(std::string_view key, int value);

    /// Whether every value set is on the disk; false after a failed write until one succeeds.
    bool saved() const { return saved_; }
    /// Write the store out again when the last write failed (the device had no room, say);
    /// true when it is on the disk now. Logs only when it goes through.
    bool saveAgain();

    /// Every key with its value, sorted by key (for the automation console).
    std::vector<std::pair<std::string, Value>> entries() const;

    /// The file the store is kept in.
    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    void setAside(std::string_view reason);
    void set(std::string_view key, Value value);
    // Writes every value out; the reason it could not, or nullopt.
    std::optional<std::string> save();
    void assertMainThread() const;

    std::filesystem::path file_;
    Log& log_;
    std::map<std::string, Value, std::less<>> values_;
    std::thread::id owner_;
    bool saved_ = true;
};

}  // namespace engine
