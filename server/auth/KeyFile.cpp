/*
 * Reads a signing key from its PEM file, or makes one and puts it there without overwriting a key
 * that is already in place. Loading and creating share one short loop: a usable file ends it at
 * once, an unusable one is moved away, and a new key counts only once its file has been linked
 * under the final name. When another process links first, the key made here is dropped and the
 * next pass reads the other one.
 */
#include "server/auth/KeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/AtomicFile.h"

namespace server::auth {

namespace fs = std::filesystem;

namespace {

// An unreadable file, a text that is no private key and a key of the other algorithm all give
// nullopt, so the caller sets each of them aside alike.
std::optional<TokenKey> readKey(const fs::path& file, KeyAlgorithm algorithm) {
    // A PEM private key is a few hundred bytes.
    constexpr std::uint64_t kMaxKeyBytes = 64 << 10;
    const auto bytes = engine::readFile(file, kMaxKeyBytes);
    if (!bytes) return std::nullopt;
    auto key = TokenKey::fromPrivatePem(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!key || key->algorithm() != algorithm) return std::nullopt;
    return key;
}

// Writes the key to a temporary file of this process and links it into place: link() fails
// when the name is taken, so a key another server made first is never replaced.
bool publish(const fs::path& file, const TokenKey& key, bool& lostRace, std::string* error) {
    // The process id keeps two servers from writing the same temporary file. It lies beside the
    // target because a hard link cannot cross file systems.
    const fs::path temporary = file.string() + ".new-" + std::to_string(::getpid());
    if (!engine::writeFileAtomically(temporary, key.toPrivatePem(), error, engine::FileAccess::OwnerOnly)) return false;
    const int linked = ::link(temporary.c_str(), file.c_str());
    // Saved at once, since removing the temporary file may change errno.
    const int linkError = errno;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    if (linked == 0) {
        engine::syncFolder(file.parent_path());
        return true;
    }
    // Losing the race also answers true, so the caller must look at lostRace before it uses its
    // own key.
    if (linkError == EEXIST) {
        lostRace = true;
        return true;
    }
    if (error) *error = std::string("cannot create the key file: ") + std::strerror(linkError);
    return false;
}

}  // namespace

std::optional<TokenKey> KeyFile::loadOrCreate(const fs::path& file, KeyAlgorithm algorithm, engine::Log& log,
                                              std::string* error) {
    std::error_code ec;
    if (!engine::createOwnerOnlyFolders(file.parent_path(), ec)) {
        if (error)
            *error =
                "cannot create the keys folder " + engine::quote(file.parent_path().string()) + ": " + ec.message();
        return std::nullopt;
    }
    // Two tries: the second reads the key of a server that made it between our look and our link.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (fs::exists(file, ec)) {
            struct stat info {};
            // The mask 077 picks the group and other bits: 0640 leaves 040 and is tightened, 0600
            // leaves 0.
            if (::stat(file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
                log.warning("the key {} was readable by others; it is now owner-only", engine::quote(file.string()));
                ::chmod(file.c_str(), 0600);
            }
            if (auto key = readKey(file, algorithm)) return key;
            // Moving the file away frees its name; while it is taken, link() fails with EEXIST.
            const fs::path damaged = file.string() + ".damaged";
            fs::rename(file, damaged, ec);
            log.error("the key {} is not a private {} key: set aside as {}, a new key is made",
                      engine::quote(file.string()), algorithm == KeyAlgorithm::EdDSA ? "Ed25519" : "RSA",
                      engine::quote(damaged.string()));
        }
        TokenKey made = algorithm == KeyAlgorithm::EdDSA ? TokenKey::generateEd25519() : TokenKey::generateRsa();
        bool lostRace = false;
        if (!publish(file, made, lostRace, error)) return std::nullopt;
        if (!lostRace) {
            log.info("made the signing key {}", engine::quote(file.string()));
            return made;
        }
    }
    // Reached only when the name was taken at both links.
    if (error) *error = "the key file " + engine::quote(file.string()) + " keeps changing";
    return std::nullopt;
}

}  // namespace server::auth
