// A token handed to the server: as an ID token of ours and as a provider's token.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "server/auth/IdTokens.h"
#include "server/auth/TrustedProviders.h"

// Passes the same input, read as text, to two verifiers that are built on the first call and
// reused afterwards; both results are dropped, so a refused token is an ordinary run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace server::auth;
    static const IdTokens tokens(TokenKey::generateEd25519(), std::chrono::seconds(3600));
    static const TrustedProviders providers = [] {
        const nlohmann::json configuration = {
            {"google",
             {{"issuer", "accounts.example"},
              {"audience", "client"},
              {"jwks", {{"keys", nlohmann::json::array({TokenKey::generateEd25519().toJwk()})}}}}}};
        return *TrustedProviders::parse(configuration, nullptr);
    }();
    // A constant time instead of the real clock, so a saved input is checked against the same
    // moment whenever it is run again.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    const auto token = fuzz::asText(data, size);
    tokens.verify(token, now);
    providers.verify("google", token, now);
    return 0;
}
