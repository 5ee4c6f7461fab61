#pragma once
// How a request says where its body ends, judged from its header alone: Content-Length, or
// Transfer-Encoding chunked, never both and nothing else. A server and a proxy in front of it
// that read one request two ways would each see a request the other did not (smuggling).

#include <optional>
#include <string>

#include "server/http/HttpTypes.h"

namespace server::http {

/// Why the header's framing is refused (answered 400), or nullopt when it is sound. Any thread.
std::optional<std::string> framingProblem(const Request& header);

}  // namespace server::http
