/*
 * Turns one committed change into at most one message for each open stream it touches. deliver()
 * picks the streams under the lock and then works without it: it checks read access, runs a query
 * stream's query again, and for a plain stream rewrites the written paths relative to the place
 * watched. The shared pointers copied out keep a stream alive even if it is removed meanwhile.
 */
#include "server/events/StreamHub.h"

#include <span>
#include <vector>

#include <nlohmann/json.hpp>

namespace server::events {

using platform::TreePath;
using platform::TreeValue;

void StreamHub::add(const std::shared_ptr<EventStream>& stream) {
    std::lock_guard lock(mutex_);
    streams_.insert(stream);
}

void StreamHub::remove(const std::shared_ptr<EventStream>& stream) {
    std::lock_guard lock(mutex_);
    streams_.erase(stream);
}

std::size_t StreamHub::openStreams() const {
    std::lock_guard lock(mutex_);
    return streams_.size();
}

void StreamHub::cancelAll() {
    std::set<std::shared_ptr<EventStream>> streams;
    {
        std::lock_guard lock(mutex_);
        streams = streams_;
    }
    // Cancelling runs the stream's wake callback, so it happens outside the lock; a callback that
    // called remove() would otherwise deadlock.
    for (const auto& stream : streams) stream->cancel();
}

void StreamHub::deliver(PGconn* connection, const tree::TreeChange& change) {
    std::vector<std::shared_ptr<EventStream>> concerned;
    {
        std::lock_guard lock(mutex_);
        for (const auto& stream : streams_)
            if (platform::treePathsOverlap(stream->path(), change.path)) concerned.push_back(stream);
    }
    if (concerned.empty()) return;

    // Only the length of `base` is used, so `path` must start with it: a/b/c below a is b/c.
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

    for (const auto& stream : concerned) {
        const TreePath& watched = stream->path();
        // Asked again at each change that touches the stream, so a viewer who has lost access gets
        // `cancel` instead of the new value.
        if (!routes_.allowsRead(connection, watched, stream->viewer())) {
            stream->cancel();
            continue;
        }
        if (stream->query().isQuery()) {
            stream->pushResult(change.sequence, routes_.store().query(connection, watched, stream->query()));
            continue;
        }
        // A patch at a/b writing c = 1 reaches a stream on a with path "/b" and data {"c": 1}.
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
            // A patch at a that writes only x gets this far for a stream on a/b, yet that stream
            // is owed nothing.
            if (!platform::treePathsOverlap(written, watched)) continue;
            if (written.size() <= watched.size()) {
                // For a stream on a/b/c, the value {"b": {"c": 5}} written at a is looked up at
                // b/c and gives 5.
                replaced = value.at(std::span(watched).subspan(written.size()));
            } else {
                parts[platform::toSlashPath(below(written, watched))] = value.toJson();
                onlyPart.emplace(below(written, watched), value);
            }
        }
        // A replacement of the whole place wins over any parts. Otherwise a put at a/b reaches a
        // stream on a as a put at "/b", and a patch at a writing b/c and b/d reaches a stream on
        // a/b as a patch at "/" with the keys c and d.
        if (replaced)
            stream->push(change.sequence, formatChange("put", {}, *replaced));
        else if (!change.patch && onlyPart)
            stream->push(change.sequence, formatChange("put", onlyPart->first, onlyPart->second));
        else if (!parts.empty())
            stream->push(change.sequence, patchEvent({}, parts));
    }
}

}  // namespace server::events
