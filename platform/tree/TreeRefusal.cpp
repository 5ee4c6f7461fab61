/*
 * Checks a request step by step and returns the first problem found: the path's length, its keys,
 * then the value's numbers, keys and depth, and last its size.
 */
#include "platform/tree/TreeRefusal.h"

#include <fmt/format.h>

#include "platform/tree/TreeKey.h"

namespace platform {

std::optional<std::string> treeRefusal(const TreePath& path, const TreeValue* value) {
    if (path.size() > static_cast<std::size_t>(maxTreeDepth))
        return fmt::format("the path has {} levels; the tree has at most {}", path.size(), maxTreeDepth);
    for (const auto& key : path)
        if (auto problem = treeKeyProblem(key)) return *problem;
    if (value) {
        // A path already at the full depth leaves 0 levels, so a plain value may be stored there
        // but a record may not.
        const int levelsLeft = maxTreeDepth - static_cast<int>(path.size());
        if (auto problem = value->problemForStoring(levelsLeft)) return fmt::format("in the value: {}", *problem);
        if (value->jsonSize(maxTreeValueBytes) > maxTreeValueBytes)
            return fmt::format("the value is larger than {} MB as JSON; write it in smaller parts",
                               maxTreeValueBytes >> 20);
    }
    return std::nullopt;
}

}  // namespace platform
