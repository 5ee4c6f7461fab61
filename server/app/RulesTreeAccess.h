#pragma once
// The tree's access through the rules file: each question handed to server::rules::Rules,
// with the stored and the would-be values read as JSON.

#include "server/rules/Rules.h"
#include "server/tree/TreeAccess.h"

namespace server::app {

class RulesTreeAccess : public tree::TreeAccess {
public:
    explicit RulesTreeAccess(rules::Rules rules) : rules_(std::move(rules)) {}

    bool allowsRead(const platform::TreePath& path, const tree::TreeViewer& viewer,
                    const tree::ValueAt& dataAt) const override;
    bool allowsWrite(const platform::TreePath& path, const tree::TreeViewer& viewer, const tree::ValueAt& dataAt,
                     const tree::ValueAt& newDataAt, bool compareAndSet) const override;
    bool writeNeedsSignIn(const platform::TreePath& path) const override { return rules_.writeNeedsSignIn(path); }

private:
    rules::Rules rules_;
};

}  // namespace server::app
