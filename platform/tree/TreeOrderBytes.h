#pragma once
// Byte strings that sort, compared as unsigned bytes (memcmp, shorter first on a tie), exactly
// as the tree orders values and keys, so that a database index over them answers an ordered
// query in the game's own order.

#include <string>
#include <string_view>

#include "platform/tree/TreeValue.h"

namespace platform {

/// The value's place in compareTreeValuesForOrdering as bytes: two values compare equal there
/// exactly when their bytes are equal (every record gives the same bytes). Any thread.
std::string treeValueOrderBytes(const TreeValue& value);

/// The key's place in compareTreeKeys as bytes. Any thread.
std::string treeKeyOrderBytes(std::string_view key);

}  // namespace platform
