// The server's access rules: a rules file (or one expression placed at every kind of rule)
// and a tree, cut at "\n--\n". Loading may refuse with RulesError; nothing else may escape,
// and reads and writes at the tree's places must answer without crashing.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzSupport.h"
#include "server/rules/Rules.h"
#include "server/rules/RulesError.h"

namespace {

using server::rules::Rules;
using Path = std::vector<std::string>;

nlohmann::json at(const nlohmann::json& tree, const Path& path) {
    const nlohmann::json* node = &tree;
    for (const auto& key : path) {
        if (!node->is_object() || !node->contains(key)) return nullptr;
        node = &(*node)[key];
    }
    return *node;
}

/// The places of the tree, depth first, a bounded number of them.
void collect(const nlohmann::json& node, Path& path, std::vector<Path>& places) {
    if (places.size() > 64) return;
    places.push_back(path);
    if (!node.is_object()) return;
    for (const auto& [key, child] : node.items()) {
        path.push_back(key);
        collect(child, path, places);
        path.pop_back();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [rulesText, treeText] = fuzz::split(fuzz::asText(data, size));
    std::optional<Rules> rules;
    try {
        if (rulesText.starts_with("{")) {
            rules = Rules::parse(rulesText);
        } else {
            const std::string expression(rulesText);
            nlohmann::json place = {{".read", expression}, {".write", expression}, {".validate", expression}};
            rules = Rules::parse(nlohmann::json{{"rules", {{"$a", {{"$b", place}, {".write", expression}}}}}}.dump(
                -1, ' ', false, nlohmann::json::error_handler_t::replace));
        }
    } catch (const server::rules::RulesError&) {
        return 0;
    }
    const nlohmann::json tree = nlohmann::json::parse(treeText, nullptr, false);
    const nlohmann::json before = tree.is_discarded() ? nlohmann::json() : tree;
    const nlohmann::json after = before.is_object() && !before.empty() ? before.begin().value() : before;
    std::vector<Path> places;
    Path path;
    collect(before, path, places);
    places.push_back({"a", "b", "c"});
    const server::rules::ValueAt stored = [&](const Path& p) { return at(before, p); };
    const server::rules::ValueAt written = [&](const Path& p) { return at(after, p); };
    for (const auto& place : places) {
        for (const auto& viewer : {server::rules::Viewer{}, server::rules::Viewer{"b"}}) {
            (void)rules->allowsRead(place, viewer, stored);
            (void)rules->allowsWrite(place, viewer, stored, written, server::rules::WriteKind::CompareAndSet);
        }
    }
    return 0;
}
