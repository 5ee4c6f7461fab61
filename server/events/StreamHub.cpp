/*
 * Keeps the open streams grouped by the place they watch and turns each tree change into the event
 * each affected stream should get. deliver() collects the streams at, above and below the change
 * while holding the lock, then releases it before checking access, running queries and queueing,
 * so that add() and remove() do not wait for the database. The shared pointers it copied keep
 * those streams alive meanwhile.
 */
#include "server/events/StreamHub.h"

#include <span>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/tree/TreeQueryCache.h"

namespace server::events {

using platform::TreePath;
using platform::TreeValue;

void StreamHub::add(const std::shared_ptr<EventStream>& stream) {
    std::lock_guard lock(mutex_);
    // Adding the same stream twice counts it once, which keeps count_ equal to the number of
    // streams held in the sets.
    if (byPlace_[tree::encodeTreePath(stream->path())].insert(stream).second) ++count_;
}

void StreamHub::remove(const std::shared_ptr<EventStream>& stream) {
    std::lock_guard lock(mutex_);
    auto place = byPlace_.find(tree::encodeTreePath(stream->path()));
    // A stream that is not registered, or was already removed, leaves the count alone.
    if (place == byPlace_.end() || place->second.erase(stream) == 0) return;
    --count_;
    // Empty sets are not kept, so the map does not grow with places that nobody watches any more.
    if (place->second.empty()) byPlace_.erase(place);
}

std::size_t StreamHub::openStreams() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void StreamHub::cancelAll() {
    std::vector<std::shared_ptr<EventStream>> streams;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [place, here] : byPlace_) streams.insert(streams.end(), here.begin(), here.end());
    }
    // Cancelling calls each stream's wake, so it happens outside the lock: a wake that led to
    // remove() would otherwise block on it.
    for (const auto& stream : streams) stream->cancel();
}

void StreamHub::deliver(PGconn* connection, const tree::TreeChange& change) {
    std::vector<std::shared_ptr<EventStream>> concerned;
    {
        std::lock_guard lock(mutex_);
        const auto take = [&](auto from, auto to) {
            for (; from != to; ++from) concerned.insert(concerned.end(), from->second.begin(), from->second.end());
        };
        // The places at and above the change's, then those below it: the encoded paths that
        // begin with its own ("a/b/" is followed by "a/b/c/" and precedes "a/b0").
        for (std::size_t depth = 0; depth <= change.path.size(); ++depth) {
            // For a change at a/b this looks up the root, a and a/b itself.
            auto place = byPlace_.find(tree::encodeTreePath(
                TreePath(change.path.begin(), change.path.begin() + static_cast<std::ptrdiff_t>(depth))));
            if (place != byPlace_.end()) take(place, std::next(place));
        }
        // Swapping the final '/' for '0', the character right after it, gives the end of the
        // range: "a/b/" becomes "a/b0".
        const std::string encoded = tree::encodeTreePath(change.path);
        // Every other place lies below the root. The root's own key is empty and sorts first, and
        // the loop above has taken it already, so it is stepped over.
        if (encoded.empty())
            take(std::next(byPlace_.begin(), byPlace_.contains("") ? 1 : 0), byPlace_.end());
        else
            take(byPlace_.upper_bound(encoded), byPlace_.lower_bound(encoded.substr(0, encoded.size() - 1) + '0'));
    }
    if (concerned.empty()) return;

    auto below = [](const TreePath& path, const TreePath& base) {
        return TreePath(path.begin() + static_cast<std::ptrdiff_t>(base.size()), path.end());
    };
    auto joined = [](TreePath base, const TreePath& relative) {
        base.insert(base.end(), relative.begin(), relative.end());
        return base;
    };
    auto patchEvent = [](const TreePath& relative, const nlohmann::json& data) {
        // The keys are relative paths ("a/b"), so the data is JSON rather than a record.
        nlohmann::json body = {{"path", "/" + (relative.empty() ? std::string() : platform::toSlashPath(relative))},
                               {"data", data}};
        return formatEvent("patch", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    };

    // Streams of the same query (every player's top five) share one answer per change.
    std::unordered_map<std::string, TreeValue> answers;
    for (const auto& stream : concerned) {
        const TreePath& watched = stream->path();
        // Access is checked again for each change, so a stream whose viewer may no longer read the
        // place gets a cancel instead of the data.
        if (!routes_.allowsRead(connection, watched, stream->viewer())) {
            stream->cancel();
            continue;
        }
        if (stream->query().isQuery()) {
            // The viewer is not part of the query call, so streams with equal keys can share the
            // answer; each has passed its own access check first.
            const std::string key = tree::TreeQueryCache::keyOf(watched, stream->query(), false);
            auto answer = answers.find(key);
            if (answer == answers.end())
                answer = answers.emplace(key, routes_.store().query(connection, watched, stream->query())).first;
            stream->pushResult(change.sequence, answer->second);
            continue;
        }
        // A patch at or below the watched place is passed on as one event: for a stream on a, a
        // patch at a/b writing c=1 and d=2 goes out with path "/b" and both keys.
        if (change.patch && change.path.size() >= watched.size()) {
            nlohmann::json data = nlohmann::json::object();
            for (const auto& [relative, value] : change.written) data[platform::toSlashPath(relative)] = value.toJson();
            stream->push(change.sequence, patchEvent(below(change.path, watched), data));
            continue;
        }
        // A write at or above the stream's place replaces all of it; writes below it are told
        // where they landed.
        std::optional<TreeValue> replaced;
        nlohmann::json parts = nlohmann::json::object();
        std::optional<std::pair<TreePath, TreeValue>> onlyPart;
        for (const auto& [relative, value] : change.written) {
            TreePath written = joined(change.path, relative);
            // A patch above the stream can also write its siblings: for a stream on a/b, a patch
            // at a that writes c does not concern it.
            if (!platform::treePathsOverlap(written, watched)) continue;
            if (written.size() <= watched.size()) {
                // Only the watched part of the value is sent: when a is written as {"b": {"c":
                // 5}}, a stream on a/b/c gets 5.
                replaced = value.at(std::span(watched).subspan(written.size()));
            } else {
                // Keys are made relative to the watched place: a patch at a writing b/c reaches a
                // stream on a/b under the key "c".
                parts[platform::toSlashPath(below(written, watched))] = value.toJson();
                onlyPart.emplace(below(written, watched), value);
            }
        }
        // A full replacement takes precedence over parts. A plain write of a/b reaches a stream on
        // a as a put at "/b", while parts of a patch go out as a patch at "/"; if no written path
        // overlaps the stream, nothing is sent.
        if (replaced)
            stream->push(change.sequence, formatChange("put", {}, *replaced));
        else if (!change.patch && onlyPart)
            stream->push(change.sequence, formatChange("put", onlyPart->first, onlyPart->second));
        else if (!parts.empty())
            stream->push(change.sequence, patchEvent({}, parts));
    }
}

}  // namespace server::events
