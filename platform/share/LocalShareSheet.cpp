/*
 * Turns a share request into a record, adds it to a file as one line of JSON and reports it.
 * share() leaves out files it cannot attach and stamps the time, then appends, logs, remembers the
 * record and tells the observer, in that order. A failed append only adds a warning, so the later
 * steps still run.
 */
#include "platform/share/LocalShareSheet.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"

namespace platform {

namespace {
namespace fs = std::filesystem;

std::string utcText(std::chrono::system_clock::time_point time) {
    // Rounding down, not towards zero, keeps millis within 0 to 999 even before 1970: -0.25 s
    // becomes second -1 and 750 ms, printed as 23:59:59.750.
    auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time - seconds).count();
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z", fmt::gmtime(std::chrono::system_clock::to_time_t(seconds)),
                       millis);
}

std::string jsonLine(const ShareRecord& record) {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& file : record.files) {
        files.push_back({{"path", file.path.string()}, {"type", file.mimeType}, {"size", file.sizeBytes}});
    }
    // dump escapes line breaks inside a text and its indent of -1 adds none, so a record stays on
    // one line.
    nlohmann::json line = {
        {"time", utcText(record.time)}, {"subject", record.subject}, {"text", record.text}, {"files", files}};
    // Share texts come from the game but file paths from the system; bytes that are not
    // UTF-8 are replaced rather than allowed to throw.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
}  // namespace

LocalShareSheet::LocalShareSheet(fs::path dataFolder, engine::Log& log, Clock clock)
    : dataFolder_(std::move(dataFolder)), log_(log), clock_(std::move(clock)) {}

void LocalShareSheet::share(const ShareRequest& request) {
    ShareRecord record{{}, request.subject, request.text, clock_()};
    for (const auto& file : request.files) {
        std::error_code ec;
        bool exists = fs::is_regular_file(file.path, ec);
        std::uintmax_t size = exists ? fs::file_size(file.path, ec) : 0;
        // A directory fails the first test; a file that vanishes before its size is read sets ec,
        // and the size returned then is not a real one.
        if (!exists || ec) {
            log_.warning("Share sheet: {} does not exist and is not attached", file.path.string());
            continue;
        }
        record.files.push_back({file.path, file.mimeType, size});
    }

    std::string line = jsonLine(record);
    std::string error;
    if (!append(line, &error)) log_.warning("Share sheet: cannot record the share in {}: {}", file().string(), error);
    log_.info("Share sheet: {}", line);

    // Set before the observer runs, so lastRequest() called from inside it already returns this
    // share.
    last_ = record;
    if (observer_) observer_(record);
}

// An append of one line, not a whole-file rewrite: the history only grows and each line
// stands alone. A line torn by a crash is closed off first so the next one stays readable.
bool LocalShareSheet::append(const std::string& line, std::string* error) const {
    auto failed = [&](std::string_view what) {
        *error = fmt::format("{}: {}", what, std::strerror(errno));
        return false;
    };
    std::error_code ec;
    fs::create_directories(dataFolder_, ec);
    if (ec) {
        *error = ec.message();
        return false;
    }
    std::string refusal;
    int fd = engine::openRegularFile(file(), O_RDWR | O_APPEND | O_CREAT, 0644, &refusal);
    if (fd < 0) {
        *error = "open: " + refusal;
        return false;
    }
    std::string text;
    struct stat status {};
    // Starts as a line break so that an empty file, or a failed read, adds no extra one. In a file
    // of 120 bytes the byte at offset 119 is read, and a } there puts a line break before the new
    // line.
    char last = '\n';
    if (::fstat(fd, &status) == 0 && status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) == 1 &&
        last != '\n') {
        text = "\n";
    }
    text += line;
    text += '\n';
    bool written = writeAll(fd, text);
    // close may change errno, which failed() reads, so the cause of a failed write is kept across
    // it.
    int savedErrno = errno;
    bool closed = ::close(fd) == 0;
    if (!written) {
        errno = savedErrno;
        return failed("write");
    }
    if (!closed) return failed("close");
    return true;
}

}  // namespace platform
