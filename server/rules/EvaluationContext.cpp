/*
 * Reads each path through the source for its side on first request, then serves it from a map
 * whose references survive later insertions.
 */
#include "server/rules/EvaluationContext.h"

namespace server::rules {

const nlohmann::json& EvaluationContext::valueAt(bool after, const std::vector<std::string>& path) {
    static const nlohmann::json absent;
    auto& cache = after ? after_ : before_;
    if (auto found = cache.find(path); found != cache.end()) return found->second;
    const ValueAt* source = after ? newData_ : &data_;
    if (!source || !*source) return absent;
    return cache.emplace(path, (*source)(path)).first->second;
}

}  // namespace server::rules
