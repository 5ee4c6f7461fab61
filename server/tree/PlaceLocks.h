#pragma once
// Locks on places of the tree for one transaction, so that writes to different places commit
// in parallel and writes that overlap commit one after the other.
//
// Each place has a lock in PostgreSQL (an advisory lock keyed by a hash of its path, held to
// the end of the transaction). Writing a place takes its lock alone and every place above it
// shared: two writes conflict exactly when one's place is at or below the other's (a write
// to "Player/a" waits for one to "Player" and for one to "Player/a/Coins", not for one to
// "Player/b"). A hash that two places share only makes them wait for each other.
//
// A second lock per place guards the record rows above a write: a write that adds rows below
// a place holds that place's second lock shared, and a delete that would remove the record
// left empty there takes it alone first, so that it sees every child added meanwhile.
//
// Every transaction takes its locks in one order (the first kind by path, then the second
// kind deepest first), so two writes cannot wait for each other in a ring; a lock wanted
// later (a place the rules read) is only tried, and the write starts again with it when busy.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/tree/TreePath.h"
#include "server/db/Pipeline.h"

namespace server::tree {

/// A place the rules wanted to read that another transaction holds: the write starts again
/// with it among the places it locks first.
struct PlaceBusy {
    platform::TreePath place;
};

class PlaceLocks {
public:
    /// Places asked for without waiting, until settle() reads whether they were all taken.
    struct Claim {
        db::Pipeline::Pending answer = 0;
        std::vector<platform::TreePath> written;
        std::vector<std::string> shared;
    };

    /// Sends its statements on the pipeline of one transaction; the locks end with it.
    explicit PlaceLocks(db::Pipeline& pipeline) : pipeline_(pipeline) {}

    /// Takes every place of `written` for writing, and the right to add rows below each
    /// place of `growing`, in one statement sent now: the pipeline's next answer waits for them.
    void lock(const std::vector<platform::TreePath>& written, const std::vector<platform::TreePath>& growing);
    /// Waits for a claim's answer: false when another transaction holds any of its places.
    bool settle(const Claim& claim);
    /// Whether the place lies at or below one this transaction holds for writing: nobody
    /// else changes it until the transaction ends.
    bool holds(const platform::TreePath& place) const;
    /// Asks for the place for writing if that needs no waiting; nullopt when it is held already.
    std::optional<Claim> take(const platform::TreePath& place);
    /// Waits until no other transaction adds rows below `place`, and keeps them out until
    /// this one ends (sent now): after it, a count of the place's children is final.
    void lockForRemoval(const platform::TreePath& place);

private:
    // The statement for the locks of `written` and `growing`, in the one order every
    // transaction takes them in, and the places it takes shared.
    std::pair<std::string, std::vector<std::string>> locksFor(const std::vector<platform::TreePath>& written,
                                                              const std::vector<platform::TreePath>& growing) const;

    db::Pipeline& pipeline_;
    std::vector<platform::TreePath> written_;
    std::set<std::string> above_;  // encoded places held shared
};

}  // namespace server::tree
