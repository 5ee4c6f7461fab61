/*
 * Answers reads of the web app's folder straight from disk, with nothing cached between requests.
 * A request passes the path check, the method check, the redirect of the bare folder name and the
 * name check before the disk is touched. Then either the file or its .gz twin is chosen, and that
 * one choice decides the tag, the headers and the body. Handling changes no member, and paths
 * outside the prefix are left to the caller as nullopt.
 */
#include "server/play/PlayRoutes.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string_view>

#include <fmt/format.h>

#include "engine/Log.h"
#include "server/http/Responses.h"

namespace server::play {

namespace {

namespace bhttp = boost::beast::http;
constexpr std::string_view kPrefix = "/play/";

// Only plain names of the one folder: no slash, no dot in front, nothing to climb out with.
bool isPlainName(std::string_view name) {
    // The name is judged as it came, without percent-decoding: '%' is not among the characters
    // taken, so "..%2Fkeys" is refused rather than decoded. The leading-dot test covers ".." and
    // hidden files.
    if (name.empty() || name.front() == '.' || name.size() > 100) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

std::string_view contentTypeOf(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".webmanifest", "application/manifest+json"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    for (const auto& [extension, type] : kTypes)
        if (name.ends_with(extension)) return type;
    return "application/octet-stream";
}

// Whether an Accept-Encoding header takes gzip (a "q=0" refuses it).
bool takesGzip(std::string_view header) {
    // The first item that starts with "gzip" or "*" decides, and later ones are not looked at. In
    // "br, gzip;q=0.5" the second item is found, and the 5 left after skipping zeros and dots
    // means yes; "gzip;q=0" leaves nothing and means no.
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t comma = header.find(',', start);
        std::string_view item = header.substr(start, comma == std::string_view::npos ? comma : comma - start);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        if (item.starts_with("gzip") || item.starts_with("*")) {
            const auto q = item.find("q=");
            return q == std::string_view::npos || item.substr(q + 2).find_first_not_of("0.") != std::string_view::npos;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return false;
}

std::optional<std::string> readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The opener and embedder policies together make the page cross-origin isolated, which browsers
// require before they give it shared memory. "no-cache" still lets the browser store the file but
// makes it ask again, which the ETag then answers cheaply.
void setPageHeaders(http::Response& response) {
    response.set("Cross-Origin-Opener-Policy", "same-origin");
    response.set("Cross-Origin-Embedder-Policy", "require-corp");
    response.set("Cross-Origin-Resource-Policy", "same-origin");
    response.set("X-Content-Type-Options", "nosniff");
    response.set(bhttp::field::cache_control, "no-cache");
}

}  // namespace

PlayRoutes::PlayRoutes(std::filesystem::path folder, engine::Log& log) : folder_(std::move(folder)), log_(log) {
    // The error_code form keeps a missing folder from throwing; the server still starts, and files
    // added later are served without a restart.
    std::error_code error;
    if (!std::filesystem::is_regular_file(folder_ / "index.html", error))
        log_.warning("play: {} holds no index.html; run scripts/build-web.sh", engine::quote(folder_.string()));
}

std::optional<http::Response> PlayRoutes::handle(const http::Request& request) const {
    std::string_view target(request.target().data(), request.target().size());
    std::string_view path = target.substr(0, target.find_first_of("?#"));
    // Both forms are tested so that a path such as "/playground" is not claimed. The query is cut
    // off first, so "/play/?x=1" still means the index.
    if (path != "/play" && !path.starts_with(kPrefix)) return std::nullopt;
    if (request.method() != bhttp::verb::get && request.method() != bhttp::verb::head) {
        auto refused = http::errorResponse(request, http::Status::method_not_allowed, "the page is only read");
        refused.set(bhttp::field::allow, "GET, HEAD");
        return refused;
    }
    // Without the trailing slash the browser would resolve the page's relative links against "/"
    // instead of "/play/".
    if (path == "/play") {
        http::Response moved{http::Status::moved_permanently, request.version()};
        moved.set(bhttp::field::location, "/play/");
        moved.keep_alive(request.keep_alive());
        moved.prepare_payload();
        return moved;
    }
    std::string_view name = path.substr(kPrefix.size());
    if (name.empty()) name = "index.html";
    if (!isPlainName(name)) return http::errorResponse(request, http::Status::not_found, "no such file of the page");

    const auto file = folder_ / std::string(name);
    auto compressed = folder_ / (std::string(name) + ".gz");
    const auto accepted = request[bhttp::field::accept_encoding];
    struct stat status {};
    // The twin is used only if it exists as a regular file, so a folder without .gz files works
    // too, uncompressed. The content type below still comes from the name asked for, not from
    // ".gz".
    const bool gzip = takesGzip(std::string_view(accepted.data(), accepted.size())) &&
                      ::stat(compressed.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    const auto& sent = gzip ? compressed : file;
    // This fills the status again for the file really sent; the tag below is made from its size
    // and time. A directory with a plain name ends here as not found.
    if (::stat(sent.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return http::errorResponse(request, http::Status::not_found, "no such file of the page");
    // A weak validator from the file's size and time, told apart for the compressed twin.
    const std::string tag = fmt::format("W/\"{:x}-{:x}{}\"", static_cast<unsigned long long>(status.st_size),
                                        static_cast<long long>(status.st_mtim.tv_sec), gzip ? "-gz" : "");

    http::Response response{http::Status::ok, request.version()};
    response.keep_alive(request.keep_alive());
    setPageHeaders(response);
    response.set(bhttp::field::content_type, contentTypeOf(name));
    response.set(bhttp::field::etag, tag);
    // Caches must keep the two forms apart, because the same address gives different bytes
    // depending on Accept-Encoding.
    response.set(bhttp::field::vary, "Accept-Encoding");
    if (gzip) response.set(bhttp::field::content_encoding, "gzip");
    const auto condition = request[bhttp::field::if_none_match];
    // Dropping the leading W/ leaves the quoted part, so a weak or strong form matches, alone or
    // within a list. A 26-byte file has a tag that begins W/"1a- and is looked for from the quote
    // on.
    if (!condition.empty() &&
        std::string_view(condition.data(), condition.size()).find(tag.substr(2)) != std::string_view::npos) {
        response.result(http::Status::not_modified);
        return response;
    }
    auto body = readWhole(sent);
    if (!body) {
        log_.warning("play: cannot read {}", engine::quote(sent.string()));
        return http::errorResponse(request, http::Status::internal_server_error, "the page's file cannot be read");
    }
    // HEAD reports the length a GET would have sent, but the body stays empty.
    if (request.method() == bhttp::verb::head) {
        response.content_length(body->size());
        return response;
    }
    response.body() = std::move(*body);
    response.prepare_payload();
    return response;
}

}  // namespace server::play
