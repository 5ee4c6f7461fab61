#pragma once
// Which route answers a request. Every route of the server is added here once, in order, and
// everything that must know where a request goes (the answer itself, the metrics' label, the
// limits judged from the header before the body is read) asks find() the same question.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/HttpTypes.h"
#include "server/tree/SharedLogEnd.h"

namespace server::app {

/// What the connection learned before the answer, for the routes that use it.
struct AnswerContext {
    /// For a tree read: the end of the change log, read after the request arrived, that a kept
    /// answer must have seen.
    tree::LogEndSource logEnd;
};

class Router {
public:
    using Handler = std::function<http::Response(const http::Request&, const AnswerContext&)>;
    enum class Match { exactly, startsWith, endsWith };
    struct Route {
        Match match;
        std::string pattern;
        std::string name;  ///< what the metrics count its requests as: "healthz", "auth", "tree" ...
        Handler answer;
    };

    /// Adds a route after those already added: the first that takes a path answers it. Not
    /// while the server serves.
    void add(Match match, std::string pattern, std::string name, Handler answer);
    /// The route that takes `path` (a target without its query); null when none does.
    const Route* find(std::string_view path) const;
    /// The route of a request's (or a request header's) target.
    const Route* find(const http::Request& request) const;

private:
    std::vector<Route> routes_;
};

/// A request's path: its target without the query.
std::string_view pathOf(const http::Request& request);

}  // namespace server::app
