/*
 * Builds request targets from a node's path and a query. Each key is percent-encoded on its own,
 * so a slash inside a key cannot pass for a level; field names and start values go out as
 * percent-encoded JSON text.
 */
#include "platform/tree/TreeUrl.h"

#include <cctype>

#include <fmt/format.h>

namespace platform {

namespace {

std::string percentEncoded(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        // A dot is encoded too: the key "a.b" becomes "a%2Eb". Reading bytes as unsigned keeps
        // std::isalnum within its allowed range for non-ASCII text.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '~')
            out.push_back(static_cast<char>(c));
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

}  // namespace

std::string treeTarget(const TreePath& path) {
    std::string target;
    for (const auto& key : path) target += "/" + percentEncoded(key);
    return (target.empty() ? std::string("/") : target) + ".json";
}

std::string treeQueryTarget(const TreeQueryParams& query) {
    std::string target = treeTarget(query.path);
    char separator = '?';
    // A limit alone keeps the last children in key order, which the server is told by name.
    if (query.orderByChild || query.limitToLast) {
        const std::string order = query.orderByChild ? *query.orderByChild : std::string("$key");
        // A limit of 5 alone on the node "a" gives "/a.json?orderBy=%22%24key%22&limitToLast=5";
        // each %22 is a quote of the JSON text.
        target += separator + std::string("orderBy=") + percentEncoded(TreeValue(order).toJsonText());
        separator = '&';
    }
    if (query.limitToLast) target += separator + fmt::format("limitToLast={}", *query.limitToLast);
    return target;
}

std::string treeCountTarget(const TreePath& path, const std::string& orderByChild, const TreeValue& startAt) {
    // As JSON text the start keeps its type: the number 10 is sent as 10, the text "10" as
    // %2210%22.
    return treeTarget(path) + "?orderBy=" + percentEncoded(TreeValue(orderByChild).toJsonText()) +
           "&startAt=" + percentEncoded(startAt.toJsonText()) + "&shallow=true";
}

}  // namespace platform
