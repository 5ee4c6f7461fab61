#pragma once
// What an expression sees while it is evaluated at one place of the rules: the viewer, the
// keys the $wildcards matched, the place itself, and the tree before and after the write.
// Values are read only when an expression asks for them, and each path at most once.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/rules/ValueAt.h"
#include "server/rules/Viewer.h"

namespace server::rules {

class EvaluationContext {
public:
    /// `data` and `newData` must outlive the context; `newData` may be empty for a read.
    EvaluationContext(const Viewer& who, const ValueAt& data, const ValueAt* newData, bool isCompareAndSet)
        : viewer(who), compareAndSet(isCompareAndSet), data_(data), newData_(newData) {}

    const Viewer& viewer;
    const bool compareAndSet;
    /// The absolute path of the rule being evaluated.
    std::vector<std::string> location;
    /// "$uid" → the key it matched on the way to `location`.
    std::map<std::string, std::string, std::less<>> wildcards;

    /// The stored (or, with `after`, the written) value at an absolute path; null when absent.
    const nlohmann::json& valueAt(bool after, const std::vector<std::string>& path);

private:
    const ValueAt& data_;
    const ValueAt* newData_;
    std::map<std::vector<std::string>, nlohmann::json> before_;
    std::map<std::vector<std::string>, nlohmann::json> after_;
};

}  // namespace server::rules
