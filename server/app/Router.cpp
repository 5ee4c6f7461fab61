/*
 * Routes are tried in the order they were added and the first match wins, so a broad pattern added
 * early hides later ones.
 */
#include "server/app/Router.h"

namespace server::app {

void Router::add(Match match, std::string pattern, std::string name, Handler answer) {
    routes_.push_back({match, std::move(pattern), std::move(name), std::move(answer)});
}

const Router::Route* Router::find(std::string_view path) const {
    for (const auto& route : routes_) {
        const bool takes = route.match == Match::exactly      ? path == route.pattern
                           : route.match == Match::startsWith ? path.starts_with(route.pattern)
                                                              : path.ends_with(route.pattern);
        // Points into routes_, so a later add() may leave it dangling.
        if (takes) return &route;
    }
    return nullptr;
}

const Router::Route* Router::find(const http::Request& request) const { return find(pathOf(request)); }

// Without a '?', find gives npos and substr keeps the whole target. The view borrows from the
// request and must not outlive it.
std::string_view pathOf(const http::Request& request) {
    const std::string_view target(request.target().data(), request.target().size());
    return target.substr(0, target.find('?'));
}

}  // namespace server::app
