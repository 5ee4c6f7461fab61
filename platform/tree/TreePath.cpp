#include "platform/tree/TreePath.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/tree/TreeKey.h"

namespace platform {

std::string toSlashPath(const TreePath& path) {
    if (path.empty()) return "/";
    std::string text;
    for (const auto& key : path) {
        if (!text.empty()) text += '/';
        for (char c : key) {
            auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f)
                text += fmt::format("\\x{:02x}", byte);
            else
                text += c;
        }
    }
    return text;
}

std::optional<TreePath> parseSlashPath(std::string_view slashPath, std::string* problem) {
    // One leading slash may mark the root; any other empty key is refused, so that a path
    // built as "Player/" + id cannot reach the whole of "Player" when the id is empty.
    if (!slashPath.empty() && slashPath.front() == '/') slashPath.remove_prefix(1);
    TreePath path;
    if (slashPath.empty()) return path;
    while (true) {
        auto slash = slashPath.find('/');
        std::string_view key = slashPath.substr(0, slash);
        if (!isValidTreeKey(key)) {
            if (problem)
                *problem = fmt::format("the key \"{}\" may not name a node", toSlashPath(TreePath{std::string(key)}));
            return std::nullopt;
        }
        path.emplace_back(key);
        if (slash == std::string_view::npos) break;
        slashPath.remove_prefix(slash + 1);
    }
    return path;
}

bool treePathsOverlap(const TreePath& a, const TreePath& b) {
    std::size_t common = std::min(a.size(), b.size());
    return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin());
}

}  // namespace platform
