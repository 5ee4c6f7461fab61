/*
 * Draws bytes from OpenSSL, or from std::random_device when RAND_bytes does not return 1, and
 * spells them as hex.
 */
#include "platform/signin/RandomHex.h"

#include <random>
#include <vector>

#include <fmt/format.h>
#include <openssl/rand.h>

namespace platform {

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        std::random_device device;  // the system's generator all the same, by another door
        for (auto& byte : random) byte = static_cast<unsigned char>(device());
    }
    std::string text;
    // Padded to two digits, so 10 becomes "0a" and the text has twice `bytes` characters.
    for (unsigned char byte : random) text += fmt::format("{:02x}", byte);
    return text;
}

}  // namespace platform
