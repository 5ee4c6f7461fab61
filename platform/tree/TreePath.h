#pragma once
// A node's address: the keys from the root down, one per level. The game never builds
// path texts; slash paths exist only for the automation console and for log lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using TreePath = std::vector<std::string>;

/// "Player/abc/NoTimeLimitMode"; the root is "/". Control bytes are shown as "\xNN", so a
/// refused key cannot break a log line. For log lines and the console. Any thread.
std::string toSlashPath(const TreePath& path);

/// Splits a console path at "/": "" and "/" are the root, "Player/id" and "/Player/id" a node;
/// nullopt with the reason in *problem when a key is empty ("Player/") or not allowed. Any
/// thread.
std::optional<TreePath> parseSlashPath(std::string_view slashPath, std::string* problem = nullptr);

/// Whether one path lies on the other's way to the root (or they are equal): a write at one
/// can change what is read at the other. Any thread.
bool treePathsOverlap(const TreePath& a, const TreePath& b);

}  // namespace platform
