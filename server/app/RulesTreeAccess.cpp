/*
 * Translates the tree's access questions into the rules' own types and returns their verdict
 * unchanged. The viewer is passed on as its uid alone.
 */
#include "server/app/RulesTreeAccess.h"

#include <nlohmann/json.hpp>

namespace server::app {

namespace {

// Converts a value when a rule asks for its path. The lambda keeps a reference to valueAt, so it
// must not outlive the call it was made for.
rules::ValueAt asJson(const tree::ValueAt& valueAt) {
    return [&valueAt](const std::vector<std::string>& path) { return valueAt(path).toJson(); };
}

}  // namespace

bool RulesTreeAccess::allowsRead(const platform::TreePath& path, const tree::TreeViewer& viewer,
                                 const tree::ValueAt& dataAt) const {
    return rules_.allowsRead(path, rules::Viewer{viewer.uid}, asJson(dataAt));
}

bool RulesTreeAccess::allowsWrite(const platform::TreePath& path, const tree::TreeViewer& viewer,
                                  const tree::ValueAt& dataAt, const tree::ValueAt& newDataAt,
                                  bool compareAndSet) const {
    return rules_.allowsWrite(path, rules::Viewer{viewer.uid}, asJson(dataAt), asJson(newDataAt),
                              compareAndSet ? rules::WriteKind::CompareAndSet : rules::WriteKind::Plain);
}

}  // namespace server::app
