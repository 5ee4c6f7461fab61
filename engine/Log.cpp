#include "engine/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "engine/AtomicFile.h"

namespace engine {

namespace {
constexpr std::size_t kKeptLines = 20000;

// The length of the well-formed UTF-8 sequence starting at text[at] (1 to 4), or 0 when
// the bytes there are not one (a stray continuation byte, an overlong form, a surrogate,
// a sequence cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

// Appends the text with control characters and bad UTF-8 escaped; with `quotes`, also the
// double quote and the backslash, so that a quoted value shows where it ends.
void appendEscaped(std::string& out, std::string_view text, bool quotes) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8SequenceLength(text, i);
        if (length > 1) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
        if (length == 1 && c >= 0x20 && c != 0x7F && !(quotes && (c == '"' || c == '\\'))) {
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += fmt::format("\\x{:02x}", c);
        }
    }
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

spdlog::level::level_enum toSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}
}  // namespace

std::string quote(std::string_view text, std::size_t maxBytes) {
    std::string out = "\"";
    std::size_t cut = std::min(text.size(), maxBytes);
    // Cut at the start of a character, never inside one.
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    appendEscaped(out, text.substr(0, cut), true);
    out += '"';
    if (cut < text.size()) out += fmt::format("... ({} bytes)", text.size());
    return out;
}

struct Log::Memory {
    mutable std::mutex mutex;
    std::deque<std::string> kept;
    std::vector<std::string> fresh;
    bool echo = false;
};

Log::Log() : memory_(std::make_shared<Memory>()), logger_(std::make_shared<spdlog::logger>("lumapip")) {
    logger_->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    logger_->set_level(spdlog::level::info);
    logger_->flush_on(spdlog::level::info);
}

Log::~Log() = default;

void Log::openFile(const std::filesystem::path& file) {
    std::error_code ec;
    createOwnerOnlyFolders(file.parent_path(), ec);
    // The log quotes names and addresses: made readable by its owner only before the
    // sink opens it (which would make it readable by everyone).
    std::string refusal;
    const int fd = openRegularFile(file, O_WRONLY | O_CREAT | O_APPEND, 0600, &refusal);
    if (fd < 0 && errno == EINVAL) {
        // A FIFO in its place would hold every line the game writes until something reads it.
        warning("log file {} is {}; the log is kept in memory only", file.string(), refusal);
        return;
    }
    if (fd >= 0) ::close(fd);
    try {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), false);
        std::lock_guard lock(memory_->mutex);
        logger_->sinks().push_back(std::move(sink));
    } catch (const std::exception& e) {
        warning("log file {} cannot be opened: {}", file.string(), e.what());
    }
}

void Log::setEcho(bool echo) {
    std::lock_guard lock(memory_->mutex);
    if (echo && !memory_->echo) {
        logger_->sinks().push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    }
    memory_->echo = echo;
}

void Log::write(LogLevel level, std::string_view text) {
    std::string oneLine;
    appendEscaped(oneLine, text, false);
    std::string line = fmt::format("[{}] {}", levelName(level), oneLine);
    std::lock_guard lock(memory_->mutex);
    memory_->kept.push_back(line);
    if (memory_->kept.size() > kKeptLines) memory_->kept.pop_front();
    // Unread lines are bounded too; the newest are the ones a reader wants.
    if (memory_->fresh.size() >= kKeptLines)
        memory_->fresh.erase(memory_->fresh.begin(), memory_->fresh.begin() + kKeptLines / 2);
    memory_->fresh.push_back(std::move(line));
    logger_->log(toSpd(level), "{}", oneLine);
}

std::vector<std::string> Log::takeNew() {
    std::lock_guard lock(memory_->mutex);
    return std::exchange(memory_->fresh, {});
}

std::vector<std::string> Log::lines() const {
    std::lock_guard lock(memory_->mutex);
    return {memory_->kept.begin(), memory_->kept.end()};
}

bool Log::contains(std::string_view text) const {
    std::lock_guard lock(memory_->mutex);
    for (const auto& line : memory_->kept) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace engine
