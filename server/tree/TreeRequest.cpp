/*
 * Turns the method, target and headers of an HTTP request into a TreeRequest, or into one sentence
 * saying why it is refused. parseTreeRequest settles the method first, then cuts the target at its
 * first '?': the left part goes through percentDecode and parseTreePath, the right part through
 * readParameters. The headers are read last, when the method and parameters they are checked
 * against or override are known. The first problem found ends the reading.
 */
#include "server/tree/TreeRequest.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/Log.h"
#include "platform/tree/TreeKey.h"

namespace server::tree {

using platform::TreePath;
using platform::TreeValue;

namespace {

// Gives -1 for a character that is no hex digit; percentDecode must test for it before using the
// result.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Sets `problem` only on failure, when the result is empty. Callers therefore test whether the
// text parsed, not which value it held.
std::optional<TreeValue> jsonParameter(const std::string& name, const std::string& text, std::string& problem) {
    std::string error;
    auto value = TreeValue::parseJson(text, &error);
    if (!value) problem = fmt::format("the parameter {} must be a JSON value: {}", name, error);
    return value;
}

std::optional<int> countParameter(const std::string& name, const std::string& text, std::string& problem) {
    int count = 0;
    // from_chars stops at the first character it cannot use, so the end is compared too: "12x"
    // reads as 12 but is refused. "-3" is read whole and fails the lower bound, and a number too
    // large for an int comes back as an error.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 1) {
        problem = fmt::format("the parameter {} must be a whole number of at least 1", name);
        return std::nullopt;
    }
    return count;
}

// Reads the query parameters into the request; answers the first problem.
std::optional<std::string> readParameters(std::string_view queryText, TreeRequest& tree) {
    std::optional<TreeValue> equalTo;
    std::string problem;
    while (!queryText.empty()) {
        // The text is split at '&' and '=' before anything is decoded, so an encoded "%26" or
        // "%3D" stays part of a name or value. A name without '=' gets an empty value.
        auto amp = queryText.find('&');
        std::string_view pair = queryText.substr(0, amp);
        queryText = amp == std::string_view::npos ? std::string_view() : queryText.substr(amp + 1);
        if (pair.empty()) continue;
        auto equals = pair.find('=');
        auto name = percentDecode(pair.substr(0, equals), true);
        auto value =
            percentDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
        if (!name || !value) return "a query parameter is not percent-encoded correctly";
        // A parameter given twice is not refused: the later one overwrites what the earlier one
        // set.
        if (*name == "auth") {
            tree.token = *value;
        } else if (*name == "shallow") {
            if (*value != "true" && *value != "false") return "the parameter shallow must be true or false";
            tree.shallow = *value == "true";
        } else if (*name == "print") {
            if (*value != "silent" && *value != "pretty") return "the parameter print must be silent or pretty";
            tree.silent = *value == "silent";
        } else if (*name == "orderBy") {
            auto field = jsonParameter("orderBy", *value, problem);
            if (!field) return problem;
            if (!field->isText()) return "the parameter orderBy must be a JSON text such as \"Score\"";
            if (field->text() == "$key") {
                tree.query.order = TreeQueryTerms::Order::Key;
            } else if (field->text() == "$value") {
                tree.query.order = TreeQueryTerms::Order::Value;
            } else {
                // Any other text is a path, so "Stats/Score" orders by the field Score inside
                // Stats. The texts "" and "/" both give an empty path, which names no field.
                auto child = parseTreePath(field->text());
                if (auto* why = std::get_if<std::string>(&child)) return "orderBy: " + *why;
                if (std::get<TreePath>(child).empty()) return "the parameter orderBy must name a child";
                tree.query.order = TreeQueryTerms::Order::Child;
                tree.query.child = std::get<TreePath>(child);
            }
        } else if (*name == "limitToFirst") {
            if (!(tree.query.limitToFirst = countParameter(*name, *value, problem))) return problem;
        } else if (*name == "limitToLast") {
            if (!(tree.query.limitToLast = countParameter(*name, *value, problem))) return problem;
        } else if (*name == "startAt") {
            if (!(tree.query.startAt = jsonParameter(*name, *value, problem))) return problem;
        } else if (*name == "endAt") {
            if (!(tree.query.endAt = jsonParameter(*name, *value, problem))) return problem;
        } else if (*name == "equalTo") {
            if (!(equalTo = jsonParameter(*name, *value, problem))) return problem;
        } else {
            return fmt::format("the query parameter {} is not one the tree takes", engine::quote(*name, 40));
        }
    }
    auto& query = tree.query;
    // Rules between parameters wait until all are read, because a client may send them in any
    // order.
    bool hasRange = query.limitToFirst || query.limitToLast || query.startAt || query.endAt || equalTo;
    if (hasRange && !query.isQuery()) return "limitToFirst, limitToLast, startAt, endAt and equalTo need orderBy";
    if (query.limitToFirst && query.limitToLast) return "limitToFirst and limitToLast may not be given together";
    if (equalTo && (query.startAt || query.endAt)) return "equalTo may not be given with startAt or endAt";
    // Both bounds are inclusive, so equal bounds keep just the children that compare equal to the
    // value. This must follow the check above, which looks for a range the client gave, and
    // precede the key check below, which then covers equalTo as well.
    if (equalTo) query.startAt = query.endAt = equalTo;
    if (query.order == TreeQueryTerms::Order::Key)
        for (const auto* bound : {&query.startAt, &query.endAt})
            if (*bound && !(*bound)->isText()) return "with orderBy \"$key\", startAt, endAt and equalTo must be texts";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Two characters must follow the percent. In "%4" i + 2 is 2, the size of the text, so
            // it is refused; "%41" has size 3 and passes.
            if (i + 2 >= text.size()) return std::nullopt;
            int high = hexDigit(text[i + 1]);
            int low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // "%2F" gives 2 * 16 + 15 = 47, the character '/'.
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (plusIsSpace && text[i] == '+') {
            decoded += ' ';
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::variant<TreePath, std::string> parseTreePath(std::string_view slashPath, std::size_t levelsUsed) {
    // Only one leading slash is dropped, so "//a" still starts with an empty key and is refused.
    if (!slashPath.empty() && slashPath.front() == '/') slashPath.remove_prefix(1);
    TreePath path;
    while (!slashPath.empty()) {
        auto slash = slashPath.find('/');
        std::string_view key = slashPath.substr(0, slash);
        if (auto problem = platform::treeKeyProblem(key)) return *problem;
        path.emplace_back(key);
        // levelsUsed counts the keys above this path, so a key in a PATCH body is measured from
        // the root and not from the request's own place.
        if (path.size() + levelsUsed > static_cast<std::size_t>(platform::maxTreeDepth))
            return fmt::format("the path is deeper than the {} levels a tree holds", platform::maxTreeDepth);
        if (slash == std::string_view::npos) break;
        slashPath.remove_prefix(slash + 1);
        // "a/" leaves an empty last key: refused like any empty key.
        if (slashPath.empty()) return *platform::treeKeyProblem("");
    }
    return path;
}

TreeRequestParse parseTreeRequest(const http::Request& request) {
    namespace bh = boost::beast::http;
    TreeRequest tree;
    switch (request.method()) {
        case bh::verb::get:
            tree.method = TreeRequest::Method::Get;
            break;
        case bh::verb::put:
            tree.method = TreeRequest::Method::Put;
            break;
        case bh::verb::patch:
            tree.method = TreeRequest::Method::Patch;
            break;
        case bh::verb::delete_:
            tree.method = TreeRequest::Method::Delete;
            break;
        default:
            // TreeRoutes::handle chooses status 405 by the leading word "method", so no other
            // refusal should begin with it.
            return std::string("method not allowed: the tree takes GET, PUT, PATCH and DELETE");
    }
    std::string_view target(request.target().data(), request.target().size());
    auto question = target.find('?');
    std::string_view pathPart = target.substr(0, question);
    std::string_view queryPart = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    if (!pathPart.ends_with(".json")) return std::string("a tree path ends in .json, as in /Player/abc.json");
    pathPart.remove_suffix(5);
    // Decoding comes before splitting, so "%2F" separates keys: "/a%2Fb.json" names b below a. A
    // '+' in a path stays a plus.
    auto decoded = percentDecode(pathPart, false);
    if (!decoded) return std::string("the path is not percent-encoded correctly");
    // "/.json" is the root.
    auto path = parseTreePath(*decoded == "/" ? std::string_view() : std::string_view(*decoded));
    if (auto* why = std::get_if<std::string>(&path)) return *why;
    tree.path = std::get<TreePath>(path);
    if (auto problem = readParameters(queryPart, tree)) return *problem;

    if (auto etag = request.find("X-Tree-ETag"); etag != request.end()) tree.wantsEtag = etag->value() == "true";
    if (auto ifMatch = request.find(bh::field::if_match); ifMatch != request.end()) {
        if (tree.method != TreeRequest::Method::Put) return std::string("If-Match is taken only by PUT");
        tree.ifMatch = std::string(ifMatch->value());
    }
    // The type is searched for within the header's value, so a list of several types that includes
    // it also asks for a stream.
    if (auto accept = request.find(bh::field::accept); accept != request.end())
        tree.stream = accept->value().find("text/event-stream") != boost::beast::string_view::npos;
    if (tree.stream && tree.method != TreeRequest::Method::Get)
        return std::string("only a GET may open an event stream");
    // readParameters has already refused limits and bounds without orderBy, so testing isQuery
    // covers them too.
    if (tree.query.isQuery() && tree.method != TreeRequest::Method::Get)
        return std::string("orderBy and its parameters are taken only by GET");
    if (auto authorization = request.find(bh::field::authorization); authorization != request.end()) {
        std::string_view value(authorization->value().data(), authorization->value().size());
        if (!value.starts_with("Bearer ")) return std::string("the Authorization header must be \"Bearer <ID token>\"");
        // Skips the 7 characters of "Bearer ". The header wins over ?auth= when both are given,
        // because it is read later.
        tree.token = std::string(value.substr(7));
    }
    return tree;
}

}  // namespace server::tree
