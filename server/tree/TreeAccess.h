#pragma once
// Who may read and write where: the one seam between the tree's routes and the access
// rules. OpenTreeAccess allows everything (a server started without a rules file).

#include <optional>
#include <string>

#include "platform/tree/TreePath.h"
#include "server/tree/TreeStore.h"

namespace server::tree {

/// The signed-in player a request speaks for, if any.
struct TreeViewer {
    std::optional<std::string> uid;
};

class TreeAccess {
public:
    virtual ~TreeAccess() = default;
    /// Whether the viewer may read the node at `path`. Any thread.
    virtual bool allowsRead(const platform::TreePath& path, const TreeViewer& viewer, const ValueAt& dataAt) const = 0;
    /// Whether the viewer may change the node at `path` so that it holds what newDataAt reads;
    /// `compareAndSet` for a write made with If-Match.
    virtual bool allowsWrite(const platform::TreePath& path, const TreeViewer& viewer, const ValueAt& dataAt,
                             const ValueAt& newDataAt, bool compareAndSet) const = 0;
    /// Whether every write at `path` or below it needs a signed-in viewer, whatever it carries:
    /// then a signed-out one is refused before its body is read. Any thread.
    virtual bool writeNeedsSignIn(const platform::TreePath&) const { return false; }
    /// Whether the game's scores are held to the board's rules as well (a day's entry played
    /// from its presses, a mode's score bounded by its level): behind rules they are; a server
    /// that allows everything checks nothing.
    virtual bool checksScores() const { return true; }
};

class OpenTreeAccess : public TreeAccess {
public:
    bool allowsRead(const platform::TreePath&, const TreeViewer&, const ValueAt&) const override { return true; }
    bool allowsWrite(const platform::TreePath&, const TreeViewer&, const ValueAt&, const ValueAt&,
                     bool) const override {
        return true;
    }
    bool checksScores() const override { return false; }
};

}  // namespace server::tree
