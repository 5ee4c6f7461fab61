#include "platform/tree/TreeFrames.h"

#include <algorithm>
#include <array>

#include <memory>

#include <openssl/evp.h>

namespace platform {

namespace {

constexpr std::size_t headerBytes = 8;
// No record of the tree comes near this; a larger length is damage, not data.
constexpr std::uint32_t maxPayloadBytes = 1u << 30;

void putUint32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getUint32(const std::uint8_t* in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

// The first four bytes of the SHA-256 of the length field and the payload: the length is
// covered too, so a damaged length cannot pass for a good one.
std::uint32_t checksumOf(const std::uint8_t* lengthField, std::span<const std::uint8_t> payload) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestLength = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool done = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
                EVP_DigestUpdate(context.get(), lengthField, 4) == 1 &&
                EVP_DigestUpdate(context.get(), payload.data(), payload.size()) == 1 &&
                EVP_DigestFinal_ex(context.get(), digest.data(), &digestLength) == 1;
    return done ? getUint32(digest.data()) : 0;
}

}  // namespace

void appendTreeFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload) {
    std::size_t start = out.size();
    out.resize(start + headerBytes);
    putUint32(out.data() + start, static_cast<std::uint32_t>(payload.size()));
    putUint32(out.data() + start + 4, checksumOf(out.data() + start, payload));
    out.insert(out.end(), payload.begin(), payload.end());
}

namespace {

// Whether a whole record with a good checksum starts at `offset`.
bool goodRecordAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    const std::size_t remaining = bytes.size() - offset;
    if (remaining < headerBytes) return false;
    const std::uint32_t length = getUint32(bytes.data() + offset);
    if (length > remaining - headerBytes || length > maxPayloadBytes) return false;
    return getUint32(bytes.data() + offset + 4) ==
           checksumOf(bytes.data() + offset, bytes.subspan(offset + headerBytes, length));
}

}  // namespace

TreeFrameScan scanTreeFrames(std::span<const std::uint8_t> bytes, AfterDamage afterDamage) {
    TreeFrameScan scan;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::size_t remaining = bytes.size() - offset;
        const std::uint32_t length = remaining < headerBytes ? 0 : getUint32(bytes.data() + offset);
        if (goodRecordAt(bytes, offset)) {
            scan.payloads.push_back(bytes.subspan(offset + headerBytes, length));
            offset += headerBytes + length;
            if (scan.end == TreeFrameScan::End::Clean) scan.goodBytes = offset;
            continue;
        }
        // A bad last record is an unfinished write; so is a tail of zeros, which is what a
        // file system leaves where an append was cut by a power loss.
        const auto rest = bytes.subspan(offset);
        const bool lastRecord = remaining < headerBytes || length > remaining - headerBytes ||
                                offset + headerBytes + length == bytes.size();
        const bool allZero = std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; });
        std::size_t next = bytes.size();
        if (afterDamage == AfterDamage::Resynchronise && !allZero) {
            // Each later offset is tried: a checksum that holds there by chance is one in 2^32.
            next = offset + 1;
            while (next < bytes.size() && !goodRecordAt(bytes, next)) ++next;
        }
        const bool torn = (lastRecord || allZero) && next == bytes.size();
        if (scan.end == TreeFrameScan::End::Clean)
            scan.end = torn ? TreeFrameScan::End::TornTail : TreeFrameScan::End::Damaged;
        if (!torn) scan.damagedBytes += next - offset;
        offset = next;
    }
    return scan;
}

}  // namespace platform
