#pragma once
// The engine's log: free-text diagnostics for people, kept in memory so that tests and
// the automation console can read what was written, and echoed to a file and stderr.
// Lines carry no behaviour. Thread-safe: worker threads log too.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace spdlog {
class logger;
}

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// Outside text (a URL, a name, a key, a file's bytes) ready to stand in a log line: in
/// double quotes, with quotes, backslashes, control characters and bytes that are not
/// UTF-8 escaped (\n, \", \xff), and cut after `maxBytes` bytes with the full length
/// noted, so that no value can break a line in two or flood the log. Any thread.
std::string quote(std::string_view text, std::size_t maxBytes = 200);

class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    /// Also append every line to this file (created owner-only with its folder when missing).
    void openFile(const std::filesystem::path& file);
    /// Echo lines to stderr (off by default, so that the console's stdout stays JSON).
    void setEcho(bool echo);

    /// One line; a control character that slipped into the text is escaped as quote()
    /// does, so that a line is always one line. Outside text should still go through quote().
    void write(LogLevel level, std::string_view text);
    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }

    template <class A0, class... A>
    void info(fmt::format_string<A0, A...> format, A0&& a0, A&&... rest) {
        info(std::string_view(fmt::format(format, std::forward<A0>(a0), std::forward<A>(rest)...)));
    }
    template <class A0, class... A>
    void warning(fmt::format_string<A0, A...> format, A0&& a0, A&&... rest) {
        warning(std::string_view(fmt::format(format, std::forward<A0>(a0), std::forward<A>(rest)...)));
    }
    template <class A0, class... A>
    void error(fmt::format_string<A0, A...> format, A0&& a0, A&&... rest) {
        error(std::string_view(fmt::format(format, std::forward<A0>(a0), std::forward<A>(rest)...)));
    }

    /// Lines written since the previous call, oldest first, as "[level] text".
    std::vector<std::string> takeNew();
    /// The most recent lines kept in memory (a bounded window), oldest first.
    std::vector<std::string> lines() const;
    /// Whether any kept line contains the text.
    bool contains(std::string_view text) const;

private:
    struct Memory;
    std::shared_ptr<Memory> memory_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace engine
