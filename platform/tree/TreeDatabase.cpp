/*
 * Turns a slash path and JSON text into a write on the connection, stopping at the first step that
 * fails.
 */
#include "platform/tree/TreeDatabase.h"

#include "platform/tree/TreePath.h"

namespace platform {

bool TreeDatabase::setJsonAt(std::string_view slashPath, std::string_view json, std::string* error,
                             TreeConnection::WriteDone done) {
    std::string problem;
    auto path = parseSlashPath(slashPath, &problem);
    std::optional<TreeValue> value;
    if (path) value = TreeValue::parseJson(json, &problem);
    if (value) {
        // setValue repeats this check but reports only through done; asking first returns the
        // reason at once, and done is then never called.
        if (auto refusal = TreeConnection::writeRefusal(*path, *value)) {
            problem = *refusal;
        } else {
            connection_->setValue(*path, std::move(*value), std::move(done));
            return true;
        }
    }
    if (error) *error = problem;
    return false;
}

}  // namespace platform
