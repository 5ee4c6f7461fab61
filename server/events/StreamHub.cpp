#include "server/events/StreamHub.h"

#include <map>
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

    // Streams on one place share each read of this change.
    std::map<TreePath, TreeValue> reads;
    auto readAt = [&](const TreePath& path) -> const TreeValue& {
        auto found = reads.find(path);
        if (found == reads.end()) found = reads.emplace(path, routes_.store().read(connection, path)).first;
        return found->second;
    };
    auto below = [](const TreePath& path, const TreePath& base) {
        return TreePath(path.begin() + static_cast<std::ptrdiff_t>(base.size()), path.end());
    };
    auto joined = [](TreePath base, const TreePath& relative) {
        base.insert(base.end(), relative.begin(), relative.end());
        return base;
    };

    for (const auto& stream : concerned) {
        const TreePath& watched = stream->path();
        if (!routes_.allowsRead(connection, watched, stream->viewer())) {
            stream->cancel();
            continue;
        }
        if (stream->query().isQuery()) {
            TreeValue result = routes_.store().query(connection, watched, stream->query());
            if (stream->resultChanged(result)) stream->push(change.sequence, formatChange("put", {}, result));
            continue;
        }
        const bool changeIsBelow = change.path.size() >= watched.size();
        if (!change.patchedChildren) {
            if (changeIsBelow)
                stream->push(change.sequence, formatChange("put", below(change.path, watched), readAt(change.path)));
            else
                stream->push(change.sequence, formatChange("put", {}, readAt(watched)));
            continue;
        }
        if (changeIsBelow) {
            // The keys are relative paths ("a/b"), so the data is JSON rather than a record.
            nlohmann::json data = nlohmann::json::object();
            for (const auto& child : *change.patchedChildren)
                data[platform::toSlashPath(child)] = readAt(joined(change.path, child)).toJson();
            nlohmann::json body = {{"path", "/" + (watched.size() == change.path.size()
                                                       ? std::string()
                                                       : platform::toSlashPath(below(change.path, watched)))},
                                   {"data", data}};
            stream->push(change.sequence,
                         formatEvent("patch", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
            continue;
        }
        for (const auto& child : *change.patchedChildren)
            if (platform::treePathsOverlap(joined(change.path, child), watched)) {
                stream->push(change.sequence, formatChange("put", {}, readAt(watched)));
                break;
            }
    }
}

}  // namespace server::events
