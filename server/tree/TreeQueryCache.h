#pragma once
// Answers of reads kept in memory (a player's node, the leaderboard's top five asked for by
// every player: plain reads, shallow reads and ordered queries alike), exact at every moment,
// on every server.
//
// The change feed hands over every committed change in commit order, once the change can be
// read, and drops the answers at, above or below a place it wrote. An answer is kept only
// when no change was handed over while its read ran (one handed over before the read began
// is in the answer), so a kept answer holds every change up to what the feed has handed
// over. A request first learns the end of the database's log (server/tree/SharedLogEnd: read
// after the request came, shared with the requests that came with it), and a kept answer is
// given only when the feed has handed over everything up to there. So a write on another
// server, or one made while the feed was cut, is never hidden: until the feed has caught up,
// the read goes to the database as if nothing were kept.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/tree/TreePath.h"
#include "server/tree/TreeQueryTerms.h"
#include "server/tree/TreeStore.h"

namespace server::tree {

class TreeQueryCache {
public:
    struct Counts {
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;
        std::size_t entries = 0;
    };

    /// Answers (JSON texts) longer than this are not kept: memory stays near
    /// maxEntries × maxAnswerBytes at most.
    static constexpr std::size_t maxAnswerBytes = 16 * 1024;

    /// Keeps at most `maxEntries` answers, the least recently asked going first.
    explicit TreeQueryCache(std::size_t maxEntries) : maxEntries_(maxEntries) {}

    /// What tells one question from another: the place, the query's terms (none for a plain
    /// read), shallow or not.
    static std::string keyOf(const platform::TreePath& path, const TreeQueryTerms& query, bool shallow);

    /// The answer kept for `key` if it still holds with the database's log ending at
    /// `committed` (read after the request came); counts a hit or a miss. Any thread.
    std::optional<std::string> find(const std::string& key, std::int64_t committed);
    /// What to give keep() for a read that begins now.
    std::uint64_t mark() const;
    /// Keeps the answer (its JSON text) for `key` at `path`, whose read began at `mark`. Not
    /// kept when a change has been handed over since.
    void keep(const std::string& key, const platform::TreePath& path, const std::string& answer, std::uint64_t mark);

    /// A committed change, in commit order (the change feed): the answers it may alter go.
    void changed(const TreeChange& change);
    /// The feed has handed over every change up to `position` of the log.
    void caughtUpTo(std::int64_t position);
    /// Every answer goes, and the changes up to `position` count as handed over: the feed
    /// starts there, or some changes before it reached no one.
    void restartAt(std::int64_t position);

    Counts counts() const;

private:
    struct Entry {
        std::string answer;
        std::list<std::string>::iterator recency;
        std::multimap<std::string, std::string>::iterator place;
    };

    void drop(std::unordered_map<std::string, Entry>::iterator entry);
    void dropAt(const std::string& encodedPlace);

    const std::size_t maxEntries_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> recency_;                  // the most recently asked first
    std::multimap<std::string, std::string> places_;  // encoded path → key
    std::int64_t handedOver_ = -1;                    // every change up to here has been seen
    std::uint64_t changesSeen_ = 0;
    std::uint64_t hits_ = 0;
    std::uint64_t misses_ = 0;
};

}  // namespace server::tree
