#pragma once
// One key that signs or checks tokens: Ed25519 ("EdDSA") or RSA ("RS256"), held in
// OpenSSL. A key made or read from a private PEM can sign; one read from a JWK (a
// provider's published key) can only check. The private half is never written anywhere
// but the PEM that toPrivatePem() answers.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct evp_pkey_st;

namespace server::auth {

enum class KeyAlgorithm { EdDSA, RS256 };

class TokenKey {
public:
    /// A new Ed25519 key from the system's generator.
    static TokenKey generateEd25519();
    /// A new 2048-bit RSA key (tens of milliseconds).
    static TokenKey generateRsa();
    /// The key in a private PEM (PKCS#8); nullopt when the text is not one of an Ed25519 or
    /// RSA key.
    static std::optional<TokenKey> fromPrivatePem(std::string_view pem);
    /// A public key in the JWK shape providers publish: {"kty":"OKP","crv":"Ed25519","x"} or
    /// {"kty":"RSA","n","e"}, with "kid"; nullopt with the reason in *error otherwise.
    static std::optional<TokenKey> fromJwk(const nlohmann::json& jwk, std::string* error);

    TokenKey(TokenKey&&) noexcept;
    TokenKey& operator=(TokenKey&&) noexcept;
    ~TokenKey();

    KeyAlgorithm algorithm() const { return algorithm_; }
    /// "EdDSA" or "RS256", as a token's header names it.
    std::string_view algorithmName() const;
    /// The key's id: given by the JWK, or for a key of ours the start of the SHA-256 of its
    /// public half, so that a rotated key gets a new id.
    const std::string& id() const { return id_; }
    bool canSign() const { return private_; }

    /// The private PEM (PKCS#8) of a key that can sign.
    std::string toPrivatePem() const;
    /// The public half as a JWK with "kid", "alg" and "use": "sig".
    nlohmann::json toJwk() const;

    /// The signature of the bytes; only for a key that can sign.
    std::string sign(std::string_view bytes) const;
    /// Whether the signature is this key's over the bytes.
    bool verify(std::string_view bytes, std::string_view signature) const;

private:
    TokenKey(evp_pkey_st* key, KeyAlgorithm algorithm, bool isPrivate, std::string id);
    std::string publicDigestId() const;

    struct Free {
        void operator()(evp_pkey_st* key) const;
    };
    std::unique_ptr<evp_pkey_st, Free> key_;
    KeyAlgorithm algorithm_ = KeyAlgorithm::EdDSA;
    bool private_ = false;
    std::string id_;
};

}  // namespace server::auth
