#pragma once
// base64url without padding, the spelling of every part of a signed token.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The bytes in base64url, no padding. Any thread.
std::string base64UrlEncode(std::string_view bytes);
/// The bytes back; nullopt for a character outside the alphabet, a length no bytes end at,
/// or leftover bits that are not zero (so that each value has exactly one spelling). Any thread.
std::optional<std::string> base64UrlDecode(std::string_view text);

}  // namespace platform
