/*
 * Counts the framing fields of a parsed header and refuses the mixtures that two readers could
 * take differently; a header without Transfer-Encoding passes at once.
 */
#include "server/http/RequestFraming.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/field.hpp>

namespace server::http {

namespace bh = boost::beast::http;

std::optional<std::string> framingProblem(const Request& header) {
    const auto encodings = header.count(bh::field::transfer_encoding);
    if (encodings == 0) return std::nullopt;
    if (header.count(bh::field::content_length) > 0)
        return std::string("a request may not carry both Content-Length and Transfer-Encoding");
    auto value = header[bh::field::transfer_encoding];
    std::string_view coding(value.data(), value.size());
    while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t')) coding.remove_prefix(1);
    while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t')) coding.remove_suffix(1);
    // The coding is compared whole and without regard to case: "Chunked" passes, while "gzip,
    // chunked" or a second Transfer-Encoding field is refused.
    if (encodings > 1 || !boost::beast::iequals(coding, "chunked"))
        return std::string("the only Transfer-Encoding taken is chunked");
    return std::nullopt;
}

}  // namespace server::http
