#pragma once
// Whole-file writes that a crash or a kill cannot tear: the bytes go to a temporary file
// beside the target, are flushed to the disk, and the temporary is renamed over the
// target. A reader sees either the old content or the new one, never a mix.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace engine {

/// Who may read a written file: everyone (the usual 0644 less the umask) or only its owner
/// (0600, for keys and other secrets).
enum class FileAccess { Everyone, OwnerOnly };

/// Whether a write waits for the disk. Flushed: the file and its folder are synced before the
/// write returns. Unflushed: the rename still keeps a crash of the program from tearing the
/// file, but after a power cut the file may be empty or cut short; only for files that are
/// checked when read and can always be made again (a download's cache).
enum class Durability { Flushed, Unflushed };

/// Replace the file's content with the bytes, creating missing parent folders. Any thread;
/// concurrent writers of one file never collide, the last rename wins. On failure returns
/// false, leaves the old content and no temporary behind, and puts the reason in *error.
bool writeFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                         std::string* error = nullptr, FileAccess access = FileAccess::Everyone,
                         Durability durability = Durability::Flushed);
/// The same for text.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view text, std::string* error = nullptr,
                         FileAccess access = FileAccess::Everyone);

/// Create the folder and its missing parents; those it makes are readable by their owner
/// only (0700), since a data folder holds names and e-mail addresses. A folder that was
/// already there keeps its permissions. Any thread.
bool createOwnerOnlyFolders(const std::filesystem::path& folder, std::error_code& ec);

/// Why readFile gave no bytes.
enum class ReadFailure { Missing, NotRegular, TooLarge, Unreadable };

/// The whole content of a regular file of at most maxBytes (the largest file of its kind that
/// makes sense: a bigger one is refused before a byte is read); nullopt with the reason in
/// *error and *failure when it is missing, not a regular file (a FIFO in its place is opened
/// without waiting for a writer), too large, or cannot be read. Any thread.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                                                  std::string* error = nullptr, ReadFailure* failure = nullptr);

/// open(2) of a file that must be a regular file when it is there: opened without blocking (a
/// FIFO or a device would otherwise hold the caller until something else opens its other
/// end), checked, then set back to blocking. -1 with the reason in *error when it cannot be
/// opened or is not a regular file (errno is then EINVAL). Any thread.
int openRegularFile(const std::filesystem::path& file, int flags, mode_t mode = 0, std::string* error = nullptr);

/// Write every byte to an open file descriptor, going on after interrupted writes; false on
/// the first failure (errno tells why).
bool writeAll(int fd, std::span<const std::uint8_t> bytes);
/// Make renames and new files in `folder` durable (fsync of the folder; best effort).
void syncFolder(const std::filesystem::path& folder);

}  // namespace engine
