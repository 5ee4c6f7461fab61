#pragma once
// A tree request read from its HTTP form: the node's path from "/a/b.json", the query
// parameters, and the headers that change its meaning. Everything a client sends is checked
// here, once, and refused with a sentence naming what was wrong.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/tree/TreePath.h"
#include "server/http/HttpTypes.h"
#include "server/tree/TreeQueryTerms.h"

namespace server::tree {

/// The largest request body the tree takes unless the settings say otherwise (maxWriteBytes).
inline constexpr std::size_t maxTreeBodyBytes = 16 * 1024 * 1024;

struct TreeRequest {
    enum class Method { Get, Put, Patch, Delete };

    Method method = Method::Get;
    platform::TreePath path;
    TreeQueryTerms query;
    bool shallow = false;
    bool silent = false;     // print=silent: a write is answered 204 with no body
    bool wantsEtag = false;  // X-Tree-ETag: true
    bool stream = false;     // Accept: text/event-stream
    std::optional<std::string> ifMatch;
    /// The ID token from ?auth= or "Authorization: Bearer"; never logged.
    std::optional<std::string> token;
};

/// Either the request or the sentence that says why it is refused (answered 400; 405 for a
/// method the tree does not take, which the text starts with "method").
using TreeRequestParse = std::variant<TreeRequest, std::string>;

/// Reads the target and headers of `request`; the body is read by the write itself. Any thread.
TreeRequestParse parseTreeRequest(const http::Request& request);

/// Splits "/a/b" or "a/b" (percent-decoded already) into keys, or answers why not: an empty,
/// forbidden or too long key, or more levels than the tree holds below `levelsUsed`. Any thread.
std::variant<platform::TreePath, std::string> parseTreePath(std::string_view slashPath, std::size_t levelsUsed = 0);

/// "%2F" and "+" decoded; nullopt when a percent is not followed by two hex digits.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

}  // namespace server::tree
