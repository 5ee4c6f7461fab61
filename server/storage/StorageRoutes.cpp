#include "server/storage/StorageRoutes.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <array>
#include <charconv>
#include <ctime>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "platform/filestore/ObjectPath.h"
#include "server/http/Responses.h"

namespace server::storage {

namespace {

namespace fs = std::filesystem;
namespace bhttp = boost::beast::http;
constexpr std::string_view kPrefix = "/storage/";
// What is kept in memory: the game's pictures are a few kilobytes each.
constexpr off_t kLargestKeptFile = 1 << 20;
constexpr std::size_t kMostKeptBytes = 64u << 20;

// ---------------------------------------------------------------- the object's path

/// The decoded segments of "<bucket>/<path>", or why they are refused. Each segment is decoded
/// on its own, so "%2F" can never make a new segment and "%2e%2e" is still "..".
std::vector<std::string> segmentsOf(std::string_view encoded, std::string& problem) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = encoded.find('/', start);
        const std::string_view raw = encoded.substr(start, slash == std::string_view::npos ? slash : slash - start);
        auto segment = platform::percentDecode(raw);
        if (!segment) {
            problem = "a bad percent-encoding";
            return {};
        }
        // Empty segments come from an empty path, a doubled slash or a trailing one, so "bucket/"
        // is refused here.
        if (segment->empty() || *segment == "." || *segment == "..") {
            problem = "an empty, \".\" or \"..\" segment";
            return {};
        }
        for (unsigned char c : *segment) {
            // The test runs on decoded bytes, so "%2F" and "%00" are caught. Bytes from 0x80 up
            // pass, which lets UTF-8 names through.
            if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') {
                problem = "a control character, slash or backslash inside a segment";
                return {};
            }
        }
        segments.push_back(std::move(*segment));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (segments.size() < 2) problem = "no object path after the bucket";
    return segments;
}

/// The file at `relative` beneath the folder `root`, read-only; -1 with errno set when it is
/// missing, or when a symbolic link lies on the way (ELOOP, EXDEV) or openat2 is missing (ENOSYS).
int openBeneath(int root, const fs::path& relative) {
    if (root < 0) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    // Non-blocking: a FIFO put in the store must not hold the request thread.
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
}

// Compares whole path components, not characters: "/data/storage2/a" is not inside
// "/data/storage", though the text starts alike. Links must already be resolved in `file`, since
// nothing here looks at the disk.
bool isInside(const fs::path& file, const fs::path& root) {
    auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return rootEnd == root.end();
}

// ---------------------------------------------------------------- headers

std::string contentTypeOf(const fs::path& file) {
    std::string extension = file.extension().string();
    // Lower-cased first, so "1.PNG" is served as image/png too.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {{".png", "image/png"},
                                                                               {".jpg", "image/jpeg"},
                                                                               {".jpeg", "image/jpeg"},
                                                                               {".webp", "image/webp"},
                                                                               {".gif", "image/gif"},
                                                                               {".json", "application/json"},
                                                                               {".txt", "text/plain; charset=utf-8"},
                                                                               {".ogg", "audio/ogg"},
                                                                               {".wav", "audio/wav"},
                                                                               {".mp3", "audio/mpeg"}};
    for (const auto& [known, type] : kTypes)
        if (extension == known) return std::string(type);
    return "application/octet-stream";
}

/// A strong validator: the first 128 bits of the content's SHA-256, quoted.
std::string entityTagOf(const std::string& content) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string tag = "\"";
    // 16 bytes at two hex digits each give 32 characters between the quotes. The quotes are part
    // of the tag, as they are in the request headers it is compared with.
    for (unsigned int i = 0; i < 16 && i < length; ++i) tag += fmt::format("{:02x}", digest[i]);
    return tag + "\"";
}

std::string httpDate(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    // HTTP dates use English names whatever the locale, so they are spelled out instead of taken
    // from strftime.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return fmt::format("{}, {:02d} {} {:04d} {:02d}:{:02d}:{:02d} GMT", kDays[utc.tm_wday % 7], utc.tm_mday,
                       kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

/// The time of an IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"); nullopt for any other text,
/// which then counts as no condition at all.
std::optional<std::time_t> parseHttpDate(std::string_view text) {
    std::tm parsed{};
    // strptime needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    const char* end = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parsed);
    // Text left over after "GMT" also makes the date invalid.
    if (!end || *end != '\0') return std::nullopt;
    // timegm reads the fields as UTC; mktime would shift the time by the server's own zone.
    return timegm(&parsed);
}

/// Whether an If-None-Match list ("*", or tags, weak or strong) names the tag; the weak
/// comparison applies here.
bool listMatches(std::string_view list, std::string_view tag) {
    std::size_t start = 0;
    while (start <= list.size()) {
        // Cutting at every comma cannot split a tag made by entityTagOf(), which holds only quotes
        // and hex digits.
        std::size_t comma = list.find(',', start);
        std::string_view item = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        // Dropping the weak mark lets W/"ab" match "ab".
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == "*" || item == tag) return true;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return false;
}

struct ByteRange {
    std::size_t first;
    std::size_t last;  // inclusive
};
struct RangeAsked {
    enum class Kind { Whole, Part, Unsatisfiable, Malformed } kind = Kind::Whole;
    ByteRange range{};
};

// Takes plain decimal digits only: an empty text, a sign, trailing characters as in "12x" or a
// value too big for size_t all give nullopt.
std::optional<std::size_t> number(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::size_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

/// One "bytes=a-b", "bytes=a-" or "bytes=-n" range. Several ranges are answered with the
/// whole object, as a server may; a header that does not parse is refused, so that a client
/// never takes a part it did not ask for for the one it did.
RangeAsked rangeOf(std::string_view header, std::size_t size) {
    if (!header.starts_with("bytes=")) return {};  // a unit this store does not serve
    header.remove_prefix(6);
    if (header.find(',') != std::string_view::npos) return {};
    const std::size_t dash = header.find('-');
    if (dash == std::string_view::npos) return {RangeAsked::Kind::Malformed};
    const auto first = number(header.substr(0, dash));
    const auto last = number(header.substr(dash + 1));
    if (!first && dash > 0) return {RangeAsked::Kind::Malformed};
    if (!first) {
        if (!last) return {RangeAsked::Kind::Malformed};
        if (*last == 0 || size == 0) return {RangeAsked::Kind::Unsatisfiable};
        const std::size_t length = std::min(*last, size);
        return {RangeAsked::Kind::Part, {size - length, size - 1}};
    }
    if (!header.substr(dash + 1).empty() && !last) return {RangeAsked::Kind::Malformed};
    if (last && *last < *first) return {RangeAsked::Kind::Malformed};
    if (*first >= size) return {RangeAsked::Kind::Unsatisfiable};
    return {RangeAsked::Kind::Part, {*first, std::min(last.value_or(size - 1), size - 1)}};
}

}  // namespace

StorageRoutes::StorageRoutes(std::filesystem::path root, engine::Log& log) : log_(log) {
    std::error_code error;
    auto canonical = fs::canonical(root, error);
    root_ = error ? fs::absolute(root, error).lexically_normal() : canonical;
    rootFd_ = FileDescriptor(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fs::is_directory(root_, error))
        log_.warning("file store: the storage root {} is not a folder; every object is missing",
                     engine::quote(root_.string()));
}

std::optional<http::Response> StorageRoutes::handle(const http::Request& request) const {
    std::string_view target(request.target().data(), request.target().size());
    if (!target.starts_with(kPrefix)) return std::nullopt;
    if (const std::size_t query = target.find_first_of("?#"); query != std::string_view::npos)
        target = target.substr(0, query);
    target.remove_prefix(kPrefix.size());

    if (request.method() != bhttp::verb::get && request.method() != bhttp::verb::head) {
        auto answer =
            http::errorResponse(request, http::Status::method_not_allowed, "the file store answers GET and HEAD");
        answer.set(bhttp::field::allow, "GET, HEAD");
        return answer;
    }

    // ------------------------------------------------------------ where the object is
    std::string problem;
    const std::vector<std::string> segments = segmentsOf(target, problem);
    if (!problem.empty()) {
        log_.warning("file store: refused the path {}: {}", engine::quote(target), problem);
        return http::errorResponse(request, http::Status::bad_request, "the object path is not allowed: " + problem);
    }
    fs::path relative;
    for (const auto& segment : segments) relative /= segment;
    fs::path named = root_ / relative;
    auto notFound = [&] {
        return http::errorResponse(request, http::Status::not_found, "no such object in the file store");
    };
    // A path without links is inside the root by construction (no segment is "." or ".."):
    // opened beneath the root's folder with links refused, it costs no resolution.
    FileDescriptor file(openBeneath(rootFd_.get(), relative));
    if (!file && (errno == ELOOP || errno == EXDEV || errno == ENOSYS)) {
        // A link on the way: follow it, and serve it only if it ends inside the root.
        std::error_code error;
        const fs::path resolved = fs::canonical(named, error);
        if (error) return notFound();
        if (!isInside(resolved, root_)) {
            log_.warning("file store: refused {}: a link leads out of the storage root", engine::quote(target));
            return notFound();
        }
        named = resolved;
        file = FileDescriptor(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    }
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return notFound();

    const std::shared_ptr<const Version> version = versionOf(file.get(), status);
    if (!version) {
        log_.error("file store: could not read {}", engine::quote(named.string()));
        return http::errorResponse(request, http::Status::internal_server_error, "the object could not be read");
    }

    // ------------------------------------------------------------ the answer
    const std::string& tag = version->tag;
    const std::time_t modified = version->modified.tv_sec;
    http::Response answer{http::Status::ok, request.version()};
    answer.keep_alive(request.keep_alive());
    answer.set(bhttp::field::etag, tag);
    answer.set(bhttp::field::last_modified, version->lastModified);
    answer.set(bhttp::field::accept_ranges, "bytes");

    // If-None-Match decides when present; If-Modified-Since only without it.
    bool unchanged = false;
    if (auto match = request.find(bhttp::field::if_none_match); match != request.end()) {
        unchanged = listMatches(std::string_view(match->value().data(), match->value().size()), tag);
    } else if (auto since = request.find(bhttp::field::if_modified_since); since != request.end()) {
        auto time = parseHttpDate(std::string_view(since->value().data(), since->value().size()));
        unchanged = time && modified <= *time;
    }
    if (unchanged) {
        answer.result(http::Status::not_modified);
        return answer;
    }
    answer.set(bhttp::field::content_type, contentTypeOf(named));

    RangeAsked asked;
    if (auto range = request.find(bhttp::field::range); range != request.end()) {
        // A range of another version than the client holds would splice two versions.
        auto ifRange = request.find(bhttp::field::if_range);
        if (ifRange == request.end() || std::string_view(ifRange->value().data(), ifRange->value().size()) == tag)
            asked = rangeOf(std::string_view(range->value().data(), range->value().size()), version->content.size());
    }
    const std::string& content = version->content;
    const std::size_t size = content.size();
    if (asked.kind == RangeAsked::Kind::Malformed)
        return http::errorResponse(request, http::Status::bad_request,
                                   "the Range header must be bytes=first-last, bytes=first- or bytes=-count");
    if (asked.kind == RangeAsked::Kind::Unsatisfiable) {
        auto refusal =
            http::errorResponse(request, http::Status::range_not_satisfiable, "the range lies past the object");
        refusal.set(bhttp::field::content_range, fmt::format("bytes */{}", size));
        return refusal;
    }
    std::size_t first = 0;
    std::size_t length = size;
    if (asked.kind == RangeAsked::Kind::Part) {
        answer.result(http::Status::partial_content);
        answer.set(bhttp::field::content_range,
                   fmt::format("bytes {}-{}/{}", asked.range.first, asked.range.last, size));
        first = asked.range.first;
        length = asked.range.last - asked.range.first + 1;
    }
    if (request.method() != bhttp::verb::head) answer.body().assign(content, first, length);
    answer.content_length(length);
    return answer;
}

std::shared_ptr<const StorageRoutes::Version> StorageRoutes::versionOf(int file, const struct stat& status) const {
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    const FileId id{status.st_dev, status.st_ino};
    {
        std::shared_lock lock(keptMutex_);  // request threads look up side by side
        if (auto it = kept_.find(id); it != kept_.end()) {
            const Version& v = *it->second;
            if (v.size == status.st_size && same(v.changed, status.st_ctim) && same(v.modified, status.st_mtim))
                return it->second;
        }
    }

    auto version = std::make_shared<Version>();
    version->content.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < version->content.size()) {
        const ssize_t n =
            ::pread(file, version->content.data() + done, version->content.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nullptr;
        if (n == 0) break;  // shortened while read: what there is, not kept
        done += static_cast<std::size_t>(n);
    }
    version->content.resize(done);
    // Described by the stat taken before the read: a write racing it makes the next stat differ.
    version->size = status.st_size;
    version->changed = status.st_ctim;
    version->modified = status.st_mtim;
    version->tag = entityTagOf(version->content);
    version->lastModified = httpDate(status.st_mtim.tv_sec);

    // A file changed within the last second may be written again within the clock's grain,
    // with the same size and times: keep only versions that have settled.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const double age = static_cast<double>(now.tv_sec - status.st_ctim.tv_sec) +
                       static_cast<double>(now.tv_nsec - status.st_ctim.tv_nsec) * 1e-9;
    const bool settled = age >= 1.0;
    if (settled && status.st_size <= kLargestKeptFile &&
        static_cast<off_t>(version->content.size()) == status.st_size) {
        std::lock_guard lock(keptMutex_);
        if (auto it = kept_.find(id); it != kept_.end()) {
            keptBytes_ -= it->second->content.size();
            kept_.erase(it);
        }
        if (keptBytes_ + version->content.size() > kMostKeptBytes) {
            // Past the budget, start again: the files asked for next are read back in.
            kept_.clear();
            keptBytes_ = 0;
        }
        kept_.emplace(id, version);
        keptBytes_ += version->content.size();
    }
    return version;
}

}  // namespace server::storage
