#pragma once
// The order of values when a query sorts children by one of their fields: missing or null
// first, then false, true, numbers ascending (integers and doubles together), texts by
// their bytes, and records last. Children that tie are put in key order by the query.

#include "platform/tree/TreeValue.h"

namespace platform {

/// Negative, zero or positive as `a` sorts before, with or after `b`. Any thread.
int compareTreeValuesForOrdering(const TreeValue& a, const TreeValue& b);

}  // namespace platform
