#include "platform/tree/TreeRefusal.h"

#include <fmt/format.h>

#include "platform/tree/TreeKey.h"

namespace platform {

std::optional<std::string> treeRefusal(const TreePath& path, const TreeValue* value) {
    if (auto key = firstInvalidTreeKey(path))
        return fmt::format("the key \"{}\" may not name a node", toSlashPath(TreePath{*key}));
    if (value) {
        if (auto problem = value->problemForStoring()) return fmt::format("the value holds {}", *problem);
    }
    return std::nullopt;
}

}  // namespace platform
