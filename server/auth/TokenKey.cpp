/*
 * Makes, reads, writes and uses Ed25519 and RSA keys through OpenSSL. The generators and readers
 * all end in the private constructor, which takes over the OpenSSL key and gives it an id if it
 * came without one. The algorithm fixed there decides how the key is later published, signed with
 * and checked, and the private flag decides whether toPrivatePem() and sign() may run at all.
 * Generating, signing and PEM writing throw when they fail, while the readers answer nullopt and
 * verify() answers false.
 */
#include "server/auth/TokenKey.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

#include "platform/auth/Base64Url.h"

// Index
//   making and reading keys
//   writing keys
//   signing and checking

namespace server::auth {

namespace {

using nlohmann::json;
using platform::base64UrlDecode;
using platform::base64UrlEncode;

// Held through these deleters, an OpenSSL object is freed on early returns and throws as well,
// such as the many refusals in fromJwk().
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Reads one number of the key as unsigned big-endian bytes without leading zeros, the form a JWK
// wants before base64url. The exponent 65537, for example, gives the three bytes 01 00 01,
// published as "AQAB". Empty when the key has no such number.
std::string bigNumber(const EVP_PKEY* key, const char* name) {
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1) return {};
    // OpenSSL allocated the number because `value` was null on entry, so it is ours to free.
    Bn owned(value);
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(value)), '\0');
    BN_bn2bin(value, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

// A missing member and one that is not a string both come back empty, so a "kid" of 7 is refused
// in the same way as no "kid".
std::string text(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Smaller RSA keys are refused: they no longer count as safe for signatures.
constexpr int kMinimumRsaBits = 2048;

}  // namespace

void TokenKey::Free::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

// Takes ownership of `key`; callers must not free it afterwards.
TokenKey::TokenKey(evp_pkey_st* key, KeyAlgorithm algorithm, bool isPrivate, std::string id)
    : key_(key), algorithm_(algorithm), private_(isPrivate), id_(std::move(id)) {
    // Done in the body because the digest reads key_ and algorithm_, which must be set by then.
    if (id_.empty()) id_ = publicDigestId();
}
// A moved-from key has no OpenSSL key left but keeps its algorithm and private flag, so canSign()
// proves nothing about it. Only assign to it or destroy it.
TokenKey::TokenKey(TokenKey&&) noexcept = default;
TokenKey& TokenKey::operator=(TokenKey&&) noexcept = default;
TokenKey::~TokenKey() = default;

// --- making and reading keys ---

TokenKey TokenKey::generateEd25519() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key) throw std::runtime_error("OpenSSL could not make an Ed25519 key");
    return TokenKey(key, KeyAlgorithm::EdDSA, true, {});
}

TokenKey TokenKey::generateRsa() {
    // The bit count travels through a variable argument list and is read there as a size_t, so the
    // cast must stay: a plain int would have the wrong width on 64-bit platforms.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(kMinimumRsaBits));
    if (!key) throw std::runtime_error("OpenSSL could not make an RSA key");
    return TokenKey(key, KeyAlgorithm::RS256, true, {});
}

std::optional<TokenKey> TokenKey::fromPrivatePem(std::string_view pem) {
    // The BIO reads the caller's text in place and takes its length, so the PEM needs no closing
    // NUL.
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return std::nullopt;
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    if (!key) return std::nullopt;
    if (EVP_PKEY_is_a(key, "ED25519")) return TokenKey(key, KeyAlgorithm::EdDSA, true, {});
    if (EVP_PKEY_is_a(key, "RSA") && EVP_PKEY_get_bits(key) >= kMinimumRsaBits) {
        return TokenKey(key, KeyAlgorithm::RS256, true, {});
    }
    // Another kind of key, or an RSA key that is too short. No TokenKey took it over, so it is
    // freed by hand.
    EVP_PKEY_free(key);
    return std::nullopt;
}

// The kind of key ("kty") alone chooses the algorithm, and the result can only check signatures,
// whatever else the object holds.
std::optional<TokenKey> TokenKey::fromJwk(const json& jwk, std::string* error) {
    auto refuse = [&](std::string reason) -> std::optional<TokenKey> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    if (!jwk.is_object()) return refuse("a key is not a JSON object");
    const std::string kty = text(jwk, "kty");
    const std::string kid = text(jwk, "kid");
    // Required here because the constructor would otherwise make up a digest id, which would not
    // match the id the provider writes in its token headers.
    if (kid.empty()) return refuse("a key has no \"kid\"");
    // "use" is optional, but when present it must be "sig"; an encryption key ("enc") is refused.
    const std::string use = text(jwk, "use");
    if (!use.empty() && use != "sig") return refuse("key " + kid + " is not a signing key");

    if (kty == "OKP") {
        if (text(jwk, "crv") != "Ed25519") return refuse("key " + kid + " is not on the Ed25519 curve");
        const auto x = base64UrlDecode(text(jwk, "x"));
        if (!x || x->size() != 32) return refuse("key " + kid + " has no 32-byte \"x\"");
        EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                    reinterpret_cast<const unsigned char*>(x->data()), x->size());
        if (!key) return refuse("key " + kid + " is not an Ed25519 public key");
        return TokenKey(key, KeyAlgorithm::EdDSA, false, kid);
    }
    if (kty == "RSA") {
        const auto n = base64UrlDecode(text(jwk, "n"));
        const auto e = base64UrlDecode(text(jwk, "e"));
        if (!n || !e || n->empty() || e->empty()) return refuse("key " + kid + " has no \"n\" and \"e\"");
        Bn modulus(BN_bin2bn(reinterpret_cast<const unsigned char*>(n->data()), static_cast<int>(n->size()), nullptr));
        Bn exponent(BN_bin2bn(reinterpret_cast<const unsigned char*>(e->data()), static_cast<int>(e->size()), nullptr));
        if (!modulus || !exponent) return refuse("key " + kid + " could not be read");
        // Counts from the highest set bit, so zero bytes in front add nothing: 256 bytes starting
        // with 0x80 make 2048 bits and pass, while 256 bytes starting with 0x7f make 2047 and are
        // refused.
        if (BN_num_bits(modulus.get()) < kMinimumRsaBits) return refuse("key " + kid + " is shorter than 2048 bits");
        OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, modulus.get());
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, exponent.get());
        // The builder only refers to the two numbers until this call copies them, so `modulus` and
        // `exponent` must still be alive here. The builder itself is finished with afterwards.
        OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
        OSSL_PARAM_BLD_free(build);
        Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
        EVP_PKEY* key = nullptr;
        const bool made = params && ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                          EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) == 1;
        // Freed before the result is looked at, so that both the refusal and the success path
        // release it. The new key holds its own copy of the numbers.
        OSSL_PARAM_free(params);
        if (!made || !key) return refuse("key " + kid + " is not an RSA public key");
        return TokenKey(key, KeyAlgorithm::RS256, false, kid);
    }
    return refuse("key " + kid + " is of a kind not accepted (only OKP Ed25519 and RSA)");
}

// --- writing keys ---

std::string_view TokenKey::algorithmName() const { return algorithm_ == KeyAlgorithm::EdDSA ? "EdDSA" : "RS256"; }

// The PEM is written without a cipher or passphrase, so whoever receives the text holds the key
// and must guard it.
std::string TokenKey::toPrivatePem() const {
    if (!private_) throw std::logic_error("TokenKey::toPrivatePem: this key has no private half");
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw std::runtime_error("OpenSSL could not write a private key");
    }
    char* data = nullptr;
    // `data` points into the BIO's own buffer, which goes away with `bio`; the text is therefore
    // copied out before returning.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Reads only the public numbers, so it may be called on a key that can sign. Feeding the result to
// fromJwk() gives a check-only key with the same id.
json TokenKey::toJwk() const {
    json jwk = {{"kid", id_}, {"alg", algorithmName()}, {"use", "sig"}};
    if (algorithm_ == KeyAlgorithm::EdDSA) {
        std::array<unsigned char, 32> raw{};
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
        jwk["kty"] = "OKP";
        jwk["crv"] = "Ed25519";
        jwk["x"] = base64UrlEncode(std::string_view(reinterpret_cast<const char*>(raw.data()), length));
    } else {
        jwk["kty"] = "RSA";
        jwk["n"] = base64UrlEncode(bigNumber(key_.get(), OSSL_PKEY_PARAM_RSA_N));
        jwk["e"] = base64UrlEncode(bigNumber(key_.get(), OSSL_PKEY_PARAM_RSA_E));
    }
    return jwk;
}

// Depends on the public half alone, so a private key read again from its PEM gets the same id as
// before.
std::string TokenKey::publicDigestId() const {
    // The id is a digest of the public half, as it is published.
    std::string publicBytes;
    if (algorithm_ == KeyAlgorithm::EdDSA) {
        std::array<unsigned char, 32> raw{};
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
        publicBytes.assign(reinterpret_cast<const char*>(raw.data()), length);
    } else {
        // The order, modulus and then exponent, is part of the id: changing it would rename
        // existing RSA keys, and tokens naming the old id would no longer find them.
        publicBytes = bigNumber(key_.get(), OSSL_PKEY_PARAM_RSA_N) + bigNumber(key_.get(), OSSL_PKEY_PARAM_RSA_E);
    }
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(publicBytes.data()), publicBytes.size(), digest.data());
    // Twelve bytes are 96 bits, which base64url writes as exactly 16 characters with no padding.
    return base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), 12));
}

// --- signing and checking ---

std::string TokenKey::sign(std::string_view bytes) const {
    if (!private_) throw std::logic_error("TokenKey::sign: a key read from a JWK can only check");
    MdCtx ctx(EVP_MD_CTX_new());
    // Ed25519 does its own hashing and OpenSSL insists on a null digest for it, while RS256 needs
    // SHA-256 named. RSA padding stays at OpenSSL's default, PKCS#1 v1.5, which is what RS256
    // means.
    const EVP_MD* digest = algorithm_ == KeyAlgorithm::RS256 ? EVP_sha256() : nullptr;
    std::size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // With no output buffer, EVP_DigestSign only reports the room needed: 64 bytes for Ed25519,
    // 256 for a 2048-bit RSA key. The one-shot call is used because Ed25519 cannot be fed in
    // pieces.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, digest, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, data, bytes.size()) != 1) {
        throw std::runtime_error("OpenSSL could not sign");
    }
    std::string signature(length, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data, bytes.size()) !=
        1) {
        throw std::runtime_error("OpenSSL could not sign");
    }
    // The first call reports a maximum and the second the length really written, so the string is
    // cut to the latter.
    signature.resize(length);
    return signature;
}

// Never throws for a bad signature: a wrong length, a mismatch and an OpenSSL failure all answer
// false.
bool TokenKey::verify(std::string_view bytes, std::string_view signature) const {
    MdCtx ctx(EVP_MD_CTX_new());
    const EVP_MD* digest = algorithm_ == KeyAlgorithm::RS256 ? EVP_sha256() : nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, digest, nullptr, key_.get()) != 1) return false;
    // The comparison with 1 matters: OpenSSL answers 0 for a mismatch but may answer a negative
    // number for other errors, which a plain truth test would take as a match.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
}

}  // namespace server::auth
