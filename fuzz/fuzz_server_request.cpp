// Any bytes a client sends, through what the server does before it asks the database: the
// HTTP parser (the header first, then the body), the framing check, the tree request's path,
// parameters and headers, a write's body and the day's entries in it (played from their
// presses), and the file store's routes. Every refusal must be a 4xx, and whatever is let
// through must be storable and answerable as JSON (a key or text that is not UTF-8 reaching
// PostgreSQL was a 500).

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "FuzzSupport.h"
#include "engine/Log.h"
#include "platform/tree/TreeKey.h"
#include "server/http/RequestFraming.h"
#include "server/storage/StorageRoutes.h"
#include "server/tree/DayEntries.h"
#include "server/tree/TreeRequest.h"
#include "server/tree/TreeWriteBody.h"

namespace {

void expectClientFault(const server::http::Response& response) {
    if (response.result_int() < 400 || response.result_int() >= 500) std::abort();
}

void expectStorable(const platform::TreePath& path) {
    for (const auto& key : path)
        if (!platform::isValidTreeKey(key)) std::abort();
}

const server::storage::StorageRoutes& storage() {
    static engine::Log log;
    static const server::storage::StorageRoutes routes = [] {
        const auto root = fuzz::scratchFolder() / "storage";
        std::filesystem::create_directories(root / "b");
        std::ofstream(root / "b" / "o.txt") << "0123456789";
        return server::storage::StorageRoutes(root, log);
    }();
    return routes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace bh = boost::beast::http;
    bh::request_parser<bh::string_body> parser;
    parser.header_limit(64 * 1024);
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    boost::beast::error_code failed;
    // As the server reads: the header alone, judged, and only then the body, within its limit.
    const auto used = parser.put(boost::asio::buffer(data, size), failed);
    if (failed || !parser.is_header_done()) return 0;
    if (server::http::framingProblem(parser.get())) return 0;
    if (parser.content_length() && *parser.content_length() > server::tree::maxTreeBodyBytes) return 0;
    parser.body_limit(server::tree::maxTreeBodyBytes);
    parser.eager(true);
    if (!parser.is_done()) parser.put(boost::asio::buffer(data + used, size - used), failed);
    const server::http::Request& request = parser.get();

    if (auto answer = storage().handle(request)) {
        if (answer->result_int() >= 500) std::abort();
        return 0;
    }
    const auto parsed = server::tree::parseTreeRequest(request);
    const auto* tree = std::get_if<server::tree::TreeRequest>(&parsed);
    if (!tree) return 0;
    expectStorable(tree->path);
    expectStorable(tree->query.child);
    if (tree->method == server::tree::TreeRequest::Method::Get) return 0;
    auto body = server::tree::readWriteBody(request, *tree);
    if (auto* refused = std::get_if<server::http::Response>(&body)) {
        expectClientFault(*refused);
        return 0;
    }
    // A day's entry is played from its presses: refused with a reason, or rescored and still storable.
    auto& written = std::get<server::tree::WriteBody>(body);
    if (auto why = server::tree::scoreDayEntries(tree->path, written)) {
        if (why->empty()) abort();
        return 0;
    }
    for (const auto& [relative, value] : written.changes) {
        expectStorable(relative);
        // Strict: throws on a text that is not UTF-8, which PostgreSQL would refuse with a 500.
        (void)value.toJson().dump();
    }
    return 0;
}
