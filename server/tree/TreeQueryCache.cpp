/*
 * Keeps answers in a map beside a recency list and an index by encoded path, linked by iterators
 * so that dropping an answer clears all three. A reader takes mark() before its read and hands it
 * to keep() afterwards. The feed moves two counters: find() compares the log position with
 * handedOver_, and keep() compares the mark with changesSeen_. One mutex guards all of it, and
 * drop() and dropAt() expect it to be held.
 */
#include "server/tree/TreeQueryCache.h"

#include <algorithm>

namespace server::tree {

using platform::TreePath;
using platform::TreeValue;

std::string TreeQueryCache::keyOf(const TreePath& path, const TreeQueryTerms& query, bool shallow) {
    // Paths and keys hold no control characters, and the bounds are JSON texts: '\n' parts them.
    auto bound = [](const std::optional<TreeValue>& value) { return value ? value->toJsonText() : std::string("-"); };
    // A lone dash is neither a number nor a JSON text, so an absent term never looks like a given
    // one.
    auto count = [](const std::optional<int>& value) { return value ? std::to_string(*value) : std::string("-"); };
    return encodeTreePath(path) + '\n' + std::to_string(static_cast<int>(query.order)) + '\n' +
           encodeTreePath(query.child) + '\n' + count(query.limitToFirst) + '\n' + count(query.limitToLast) + '\n' +
           bound(query.startAt) + '\n' + bound(query.endAt) + '\n' + (shallow ? "shallow" : "whole");
}

std::optional<std::string> TreeQueryCache::find(const std::string& key, std::int64_t committed) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    // Every change committed before the request has been seen (and would have dropped it).
    if (found == entries_.end() || committed > handedOver_) {
        // An answer passed over because the feed is behind stays kept: with handedOver_ at 100 a
        // request at 120 misses, and after caughtUpTo(120) the same answer can be given.
        ++misses_;
        return std::nullopt;
    }
    ++hits_;
    // splice moves the node without invalidating the iterator stored in the entry.
    recency_.splice(recency_.begin(), recency_, found->second.recency);
    return found->second.answer;
}

std::uint64_t TreeQueryCache::mark() const {
    std::lock_guard lock(mutex_);
    return changesSeen_;
}

void TreeQueryCache::keep(const std::string& key, const TreePath& path, const std::string& answer, std::uint64_t mark) {
    // The test for zero also protects the eviction loop below, which would otherwise call back()
    // on an empty list.
    if (maxEntries_ == 0 || answer.size() > maxAnswerBytes) return;
    std::lock_guard lock(mutex_);
    // A change handed over while the read ran may be missing from it, and cannot drop it any more.
    if (mark != changesSeen_) return;
    // The old answer goes first, so replacing it in a full cache pushes out no other one.
    if (auto existing = entries_.find(key); existing != entries_.end()) drop(existing);
    while (entries_.size() >= maxEntries_) drop(entries_.find(recency_.back()));
    recency_.push_front(key);
    auto place = places_.emplace(encodeTreePath(path), key);
    entries_.emplace(key, Entry{answer, recency_.begin(), place});
}

void TreeQueryCache::changed(const TreeChange& change) {
    std::lock_guard lock(mutex_);
    for (const auto& [relative, unused] : change.written) {
        TreePath written = change.path;
        written.insert(written.end(), relative.begin(), relative.end());
        // The closing slash keeps siblings apart: a/b/ is no prefix of a/bc/, so a write at a/b
        // leaves the answers at a/bc.
        const std::string encoded = encodeTreePath(written);
        // The places above the written one, and the written one itself: "", "a/", "a/b/"...
        dropAt("");
        for (std::size_t slash = encoded.find('/'); slash != std::string::npos; slash = encoded.find('/', slash + 1))
            dropAt(encoded.substr(0, slash + 1));
        // The places below it.
        for (auto below = places_.upper_bound(encoded); below != places_.end() && below->first.starts_with(encoded);)
            drop(entries_.find((below++)->second));
    }
    // Raised under the same lock as the drops, so find() cannot see the new position together with
    // an answer this change should remove.
    handedOver_ = std::max(handedOver_, change.sequence);
    ++changesSeen_;
}

void TreeQueryCache::caughtUpTo(std::int64_t position) {
    std::lock_guard lock(mutex_);
    // changesSeen_ stays as it is: no change came, so reads under way may still be kept.
    handedOver_ = std::max(handedOver_, position);
}

void TreeQueryCache::restartAt(std::int64_t position) {
    std::lock_guard lock(mutex_);
    entries_.clear();
    recency_.clear();
    places_.clear();
    // Set outright, so unlike in the other calls the position may move back.
    handedOver_ = position;
    ++changesSeen_;
}

TreeQueryCache::Counts TreeQueryCache::counts() const {
    std::lock_guard lock(mutex_);
    return {hits_, misses_, entries_.size()};
}

void TreeQueryCache::drop(std::unordered_map<std::string, Entry>::iterator entry) {
    // The map entry goes last because it holds the two iterators used here. Erasing by iterator
    // leaves other questions at the same path in place.
    recency_.erase(entry->second.recency);
    places_.erase(entry->second.place);
    entries_.erase(entry);
}

void TreeQueryCache::dropAt(const std::string& encodedPlace) {
    auto [first, last] = places_.equal_range(encodedPlace);
    while (first != last) drop(entries_.find((first++)->second));
}

}  // namespace server::tree
