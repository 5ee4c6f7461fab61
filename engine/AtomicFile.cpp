/*
 * Replaces files by writing a temporary and renaming it, and reads files back under a size limit.
 * A write creates the folder, fills the temporary, flushes and closes it, and renames it last, so
 * a failure before the rename leaves the target untouched. Reading opens through openRegularFile,
 * whose errno it turns into a ReadFailure, so that value must survive until it is looked at. Much
 * of the order here exists because errno is overwritten by later system calls.
 */
#include "engine/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Shared by every thread of the process; with the pid it keeps temporaries of concurrent
// writers (threads or processes) apart.
std::atomic<std::uint64_t> temporaryCounter{0};

// Reads errno, so it must be called before another system call can replace the value.
std::string lastSystemError() { return std::error_code(errno, std::generic_category()).message(); }

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// message.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Closes the descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Two owners would close the same number twice, and by the second time it may belong to a file
    // another thread has just opened.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // A close can report a failed delayed write, so the writer checks it.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    // The owned descriptor, or -1 for none. close() sets it to -1 before its result is known, so
    // the destructor does not close it again even after a failure.
    int fd_;
};

}  // namespace

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take part of the bytes: if 60 of 100 are accepted, the next round offers the
        // remaining 40. An empty span succeeds without a write.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool createOwnerOnlyFolders(const fs::path& folder, std::error_code& ec) {
    ec.clear();
    fs::path partial;
    for (const fs::path& part : folder) {
        // Grows one part at a time, so "/a/b" is tried as "/", "/a" and "/a/b", each parent before
        // its child.
        partial /= part;
        // The root is there (the browser's file system answers EINVAL for making it).
        if (partial == partial.root_path()) continue;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    // mkdir answers EEXIST for a plain file as well, so the end result must be checked to be a
    // folder. An empty path also ends up here and fails.
    if (!fs::is_directory(folder, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

// Makes the rename itself durable. Some file systems refuse fsync on a folder; by then the
// new content is already in place, so this is not reported as a failed write.
void syncFolder(const fs::path& folder) {
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

bool writeFileAtomically(const fs::path& file, std::span<const std::uint8_t> bytes, std::string* error,
                         FileAccess access, Durability durability) {
    // A path ending in a slash has no file name to replace.
    if (file.filename().empty()) return fail(error, fmt::format("cannot write {}: not a file name", file.string()));
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail(error, fmt::format("cannot create folder {}: {}", folder.string(), ec.message()));

    // It sits in the target's own folder because a rename cannot cross file systems. For
    // "save.json", process 4242 and counter 7 the name is ".save.json.tmp-4242-7".
    fs::path temporary =
        folder / fmt::format(".{}.tmp-{}-{}", file.filename().string(), ::getpid(), temporaryCounter.fetch_add(1));
    mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
    // O_EXCL makes the open fail if the name is taken, rather than write into another file. The
    // mode given here becomes the target's after the rename, whatever the old file had.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd.valid()) return fail(error, fmt::format("cannot create {}: {}", temporary.string(), lastSystemError()));

    auto discard = [&](std::string what) {
        // Taken before the unlink, which may change errno.
        std::string reason = lastSystemError();
        ::unlink(temporary.c_str());
        return fail(error, fmt::format("cannot {} {}: {}", what, temporary.string(), reason));
    };
    if (!writeAll(fd.get(), bytes)) return discard("write");
    const bool flushed = durability == Durability::Flushed;
    // Must come before the rename: otherwise the new name could reach the disk ahead of the
    // content, and a power cut would leave an empty or short file.
    if (flushed && ::fsync(fd.get()) != 0) return discard("flush");
    if (!fd.close()) return discard("close");
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        std::string reason = lastSystemError();
        ::unlink(temporary.c_str());
        return fail(error, fmt::format("cannot replace {}: {}", file.string(), reason));
    }
    // After the rename, since it is the folder's changed entry that has to be made durable.
    if (flushed) syncFolder(folder);
    return true;
}

bool writeFileAtomically(const fs::path& file, std::string_view text, std::string* error, FileAccess access) {
    return writeFileAtomically(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error,
                               access);
}

int openRegularFile(const fs::path& file, int flags, mode_t mode, std::string* error) {
    const int fd = ::open(file.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        // A FIFO opened for writing with no reader fails (ENXIO) rather than waits.
        struct stat status {};
        // The failed open alone does not tell what is there, so the path is looked at. For a
        // missing or regular file the open's own error is kept, saved first because stat may
        // overwrite it.
        if (const int why = errno; ::stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
            errno = why;
            fail(error, lastSystemError());
            // Set again because building the message may have changed errno, which the caller
            // reads.
            errno = why;
            return -1;
        }
        fail(error, "not a regular file");
        // readFile takes EINVAL to mean not a regular file.
        errno = EINVAL;
        return -1;
    }
    struct stat status {};
    // Asks about the open descriptor, not the path, so the answer holds for the file actually
    // opened even if the path is replaced meanwhile.
    const bool statted = ::fstat(fd, &status) == 0;
    if (!statted || !S_ISREG(status.st_mode)) {
        fail(error, statted ? "not a regular file" : lastSystemError());
        ::close(fd);
        // Set after the close, which may change errno. EIO keeps a failed fstat from passing for a
        // file of the wrong kind.
        errno = statted ? EINVAL : EIO;
        return -1;
    }
    // Non-blocking mode served the open; it stays on if the caller asked for it.
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<std::vector<std::uint8_t>> readFile(const fs::path& file, std::uint64_t maxBytes, std::string* error,
                                                  ReadFailure* failure) {
    auto failed = [&](ReadFailure why, std::string reason) -> std::optional<std::vector<std::uint8_t>> {
        if (error) *error = fmt::format("cannot read {}: {}", file.string(), reason);
        if (failure) *failure = why;
        return std::nullopt;
    };
    std::string openError;
    FileDescriptor fd(openRegularFile(file, O_RDONLY, 0, &openError));
    if (!fd.valid()) {
        return failed(errno == ENOENT   ? ReadFailure::Missing
                      : errno == EINVAL ? ReadFailure::NotRegular
                                        : ReadFailure::Unreadable,
                      openError);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return failed(ReadFailure::Unreadable, lastSystemError());
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxBytes)
        return failed(ReadFailure::TooLarge,
                      fmt::format("it is {} bytes, over the {} such a file may be", size, maxBytes));

    std::vector<std::uint8_t> bytes;
    // The size is a hint for the allocation, already held to maxBytes; the loop reads to the real
    // end, so a file that shrank gives its shorter content.
    bytes.reserve(static_cast<std::size_t>(size));
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed(ReadFailure::Unreadable, lastSystemError());
        }
        if (got == 0) break;
        // A file that grows while it is read stops at the limit all the same.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes)
            return failed(ReadFailure::TooLarge, fmt::format("it grew over the {} bytes such a file may be", maxBytes));
        // Reached after the limit check, so the buffer never passes maxBytes: with a limit of
        // 100000, a chunk of 65536 followed by one of 34465 makes 100001 and is refused.
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

}  // namespace engine
