#pragma once
// The server's access rules: who may read and write each place of the tree, and what a
// written value must look like. Loaded once from a rules file (the language is in
// README.md); every question after that walks the parsed rules and reads the tree only
// where an expression asks.
//
//     auto rules = Rules::load("server/rules.json");
//     if (!rules.allowsWrite(path, viewer, stored, afterWrite)) answer 403;

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/rules/RuleNode.h"
#include "server/rules/ValueAt.h"
#include "server/rules/Viewer.h"
#include "server/rules/WriteKind.h"

namespace server::rules {

class Rules {
public:
    /// The rules of a JSON text {"rules": {...}}; a RulesError naming the place and the fault
    /// ("rules./Player/$uid/.write: unknown function 'foo' at column 12") when it is unusable.
    static Rules parse(std::string_view json);
    /// The rules of a file; a RulesError also when it cannot be read.
    static Rules load(const std::filesystem::path& path);

    /// Whether some .read on the path or above it holds.
    bool allowsRead(const std::vector<std::string>& path, const Viewer& viewer, const ValueAt& data) const;
    /// Whether some .write on the path or above it holds, and every .validate on the path, above
    /// it and below it holds wherever newData is not null. `newData` gives the tree as it would be
    /// after the write. The server asks once per changed path of a multi-path update. A ValueAt
    /// that throws (the store is down) lets its exception through: that is not a refusal.
    bool allowsWrite(const std::vector<std::string>& path, const Viewer& viewer, const ValueAt& data,
                     const ValueAt& newData, WriteKind kind = WriteKind::Plain) const;

    /// Whether no signed-out request can write at the path or below it, whatever the tree
    /// holds: such a write is refused from its header, before its body is read.
    bool writeNeedsSignIn(const std::vector<std::string>& path) const;

private:
    explicit Rules(std::shared_ptr<const RuleNode> root) : root_(std::move(root)) {}

    std::shared_ptr<const RuleNode> root_;  // shared: copies of the rules are cheap and alike
};

}  // namespace server::rules
