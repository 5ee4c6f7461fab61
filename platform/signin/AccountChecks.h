#pragma once
// The checks a sign-in makes of what a player types or a script gives for an account,
// in one place: the account card, the console's sign-in answers and its `player` command
// all ask these.

#include <string_view>

namespace platform {

/// One "@" with something on each side, and no spaces or control characters: enough to
/// catch a slip of the finger. Any thread.
bool looksLikeEmail(std::string_view email);

/// Whether the text can be a signed-in player's id: like every id a sign-in hands out, a
/// key that names exactly one node of the player-data tree. Any thread.
bool isPlayerId(std::string_view id);

}  // namespace platform
