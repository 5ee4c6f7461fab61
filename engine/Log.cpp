#include "engine/Log.h"

#include <deque>
#include <mutex>

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace engine {

namespace {
constexpr std::size_t kKeptLines = 20000;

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
    std::filesystem::create_directories(file.parent_path(), ec);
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
    std::string line = fmt::format("[{}] {}", levelName(level), text);
    std::lock_guard lock(memory_->mutex);
    memory_->kept.push_back(line);
    if (memory_->kept.size() > kKeptLines) memory_->kept.pop_front();
    // Unread lines are bounded too; the newest are the ones a reader wants.
    if (memory_->fresh.size() >= kKeptLines)
        memory_->fresh.erase(memory_->fresh.begin(), memory_->fresh.begin() + kKeptLines / 2);
    memory_->fresh.push_back(std::move(line));
    logger_->log(toSpd(level), "{}", text);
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
