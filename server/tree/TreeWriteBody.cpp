/*
 * Turns the body of a tree write into a list of path and value changes, or into a 400 response at
 * the first thing it refuses. A replace or a delete yields one change at the empty path. An update
 * walks the body's keys, and each one yields a plain value or a merge. Both kinds pass the same
 * depth and U+0000 checks. Helpers report a refusal as a string in a variant, and readWriteBody
 * alone turns that into a response.
 */
#include "server/tree/TreeWriteBody.h"

#include <fmt/format.h>

#include "engine/Log.h"
#include "platform/tree/TreeKey.h"
#include "server/http/Responses.h"

namespace server::tree {

using http::errorResponse;
using http::Status;
using platform::TreePath;
using platform::TreeValue;

namespace {

// PostgreSQL's jsonb holds no U+0000, so such a text is refused before it reaches it.
bool holdsNulCharacter(const TreeValue& value) {
    // The search goes by the text's length, so a U+0000 in the middle is found too.
    if (value.isText()) return value.text().find('\0') != std::string::npos;
    for (const auto& [key, child] : value.children())
        if (holdsNulCharacter(child)) return true;
    return false;
}

// The value of a written body at `levelsLeft` levels below its place, or why not.
std::variant<TreeValue, std::string> storableValue(const nlohmann::json& json, int levelsLeft) {
    std::string error;
    auto value = TreeValue::fromJson(json, &error);
    // The parser's error continues the sentence begun here, so it has to read well after "the
    // body".
    if (!value) return "the body " + error;
    if (auto problem = value->problemForStoring(levelsLeft)) return *problem;
    if (holdsNulCharacter(*value)) return std::string("a text may not hold the character U+0000");
    return *value;
}

// A merge named in an update at `below`: its value must be storable there, and the node it
// copies from must be a path the tree may hold.
std::variant<platform::TreeMergeChange, std::string> mergeChange(const TreePath& below, const nlohmann::json& json,
                                                                 int levelsLeft, std::size_t baseDepth) {
    auto change = platform::treeMergeChangeFromJson(below, json);
    if (auto* why = std::get_if<std::string>(&change)) return *why;
    auto& made = std::get<platform::TreeMergeChange>(change);
    // A copy has no value of its own to check. Its source path is written out and parsed again, so
    // it meets the same path rules as an update's key, with the request's depth counted in.
    if (made.rule == platform::TreeMergeRule::SameAs) {
        auto from = parseTreePath(platform::toSlashPath(made.from), baseDepth);
        if (auto* why = std::get_if<std::string>(&from)) return *why;
        return change;
    }
    if (auto problem = made.value.problemForStoring(levelsLeft - static_cast<int>(below.size()))) return *problem;
    if (holdsNulCharacter(made.value)) return std::string("a text may not hold the character U+0000");
    return change;
}

}  // namespace

std::variant<WriteBody, http::Response> readWriteBody(const http::Request& request, const TreeRequest& tree) {
    // Depth counts from the root. With a limit of 10, a request path of 3 keys leaves 7 levels,
    // and an update key "a/b" leaves its value 5.
    const int levelsLeft = platform::maxTreeDepth - static_cast<int>(tree.path.size());
    WriteBody read;
    auto& changes = read.changes;
    auto& merge = read.merge;
    auto& body = read.json;
    if (tree.method != TreeRequest::Method::Delete) {
        // With exceptions off, malformed JSON comes back as a discarded value, which the next line
        // tests.
        body = nlohmann::json::parse(request.body(), nullptr, false);
        if (body.is_discarded()) return errorResponse(request, Status::bad_request, "the body is not JSON");
    }
    if (tree.method == TreeRequest::Method::Patch) {
        if (!body.is_object())
            return errorResponse(request, Status::bad_request, "an update's body must be a JSON object");
        for (const auto& [key, json] : body.items()) {
            auto relative = parseTreePath(key, tree.path.size());
            if (auto* why = std::get_if<std::string>(&relative))
                return errorResponse(request, Status::bad_request, *why);
            const TreePath& below = std::get<TreePath>(relative);
            // The empty path stands for the request's own place, which is what a replace writes.
            if (below.empty()) return errorResponse(request, Status::bad_request, "an update's key may not be empty");
            // Overlapping paths would make the result depend on the order of writing: after "a", a
            // key "a/b" is refused.
            for (const auto& [earlier, unused] : changes)
                if (platform::treePathsOverlap(earlier, below))
                    return errorResponse(request, Status::bad_request,
                                         fmt::format("the update names {} and {}, one inside the other",
                                                     engine::quote(platform::toSlashPath(earlier)),
                                                     engine::quote(platform::toSlashPath(below))));
            if (platform::isTreeMergeJson(json)) {
                auto change = mergeChange(below, json, levelsLeft, tree.path.size());
                if (auto* why = std::get_if<std::string>(&change))
                    return errorResponse(request, Status::bad_request, *why);
                merge.push_back(std::get<platform::TreeMergeChange>(std::move(change)));
                // An entry goes into both lists for every key, so changes and merge stay in step,
                // index by index.
                changes.emplace_back(below, merge.back().value);
                continue;
            }
            auto value = storableValue(json, levelsLeft - static_cast<int>(below.size()));
            if (auto* why = std::get_if<std::string>(&value)) return errorResponse(request, Status::bad_request, *why);
            // This copies the value; the next statement moves it away, so the two cannot be
            // swapped.
            changes.emplace_back(below, std::get<TreeValue>(value));
            merge.push_back(platform::TreeMergeChange{
                below, platform::TreeMergeRule::Replace, std::get<TreeValue>(std::move(value)), {}, {}});
        }
    } else {
        // A delete is a write of null, and its request body is never parsed.
        auto value = tree.method == TreeRequest::Method::Delete ? std::variant<TreeValue, std::string>(TreeValue())
                                                                : storableValue(body, levelsLeft);
        if (auto* why = std::get_if<std::string>(&value)) return errorResponse(request, Status::bad_request, *why);
        changes.emplace_back(TreePath{}, std::get<TreeValue>(std::move(value)));
    }
    // Null passes, as it empties the root; a text or a number put there is refused.
    if (tree.path.empty() && !changes.front().second.isRecord() && !changes.front().second.isNull() &&
        tree.method == TreeRequest::Method::Put)
        return errorResponse(request, Status::bad_request, "the root holds only records");

    return read;
}

}  // namespace server::tree
