#pragma once
#include <string_view>

namespace platform {

/// The kinds of account a player can sign in with.
enum class AuthProvider { Google, Facebook };

/// "google" or "facebook", as the console, the files and the tokens write it.
constexpr std::string_view providerName(AuthProvider provider) {
    return provider == AuthProvider::Google ? "google" : "facebook";
}

}  // namespace platform
