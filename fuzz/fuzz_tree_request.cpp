// A tree request as a client sends it: the HTTP bytes through the server's parser, then the
// path, the query parameters and the headers, then the query over a small fixed node.

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/tree/TreeValue.h"
#include "server/tree/TreeRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace bh = boost::beast::http;
    bh::request_parser<bh::string_body> parser;
    parser.body_limit(server::tree::maxTreeBodyBytes);
    parser.eager(true);
    boost::beast::error_code failed;
    parser.put(boost::asio::buffer(data, size), failed);
    if (!parser.is_header_done()) return 0;
    const auto parsed = server::tree::parseTreeRequest(parser.get());
    if (const auto* request = std::get_if<server::tree::TreeRequest>(&parsed)) {
        static const platform::TreeValue node =
            *platform::TreeValue::parseJson(R"({"a":{"Score":3},"7":{"Score":"x"},"b":{"Score":{"d":1}},"c":true})");
        request->query.evaluate(node);
        platform::TreeValue::parseJson(parser.get().body());
    }
    return 0;
}
