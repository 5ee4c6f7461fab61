#include "platform/tree/CborNesting.h"

#include <vector>

namespace platform {

namespace {

// An open array, map or string of chunks: how many items it still needs, or "until the break
// byte" for those of indefinite length.
struct OpenContainer {
    std::uint64_t itemsLeft;
    bool indefinite;
};

constexpr std::uint8_t breakByte = 0xff;

}  // namespace

bool cborNestsAtMost(std::span<const std::uint8_t> bytes, int maxLevels) {
    std::vector<OpenContainer> open;
    std::size_t at = 0;
    bool finished = false;  // the top-level item is complete
    while (!finished) {
        if (at >= bytes.size()) return false;
        const std::uint8_t initial = bytes[at++];
        if (initial == breakByte) {
            if (open.empty() || !open.back().indefinite) return false;
            open.pop_back();
        } else {
            const int major = initial >> 5;
            const int info = initial & 0x1f;
            std::uint64_t argument = static_cast<std::uint64_t>(info);
            bool indefinite = false;
            if (info >= 24 && info <= 27) {
                const std::size_t length = std::size_t{1} << (info - 24);
                if (bytes.size() - at < length) return false;
                argument = 0;
                for (std::size_t i = 0; i < length; ++i) argument = (argument << 8) | bytes[at++];
            } else if (info == 31) {
                if (major < 2 || major > 5) return false;  // only strings, arrays and maps may be open-ended
                indefinite = true;
            } else if (info > 27) {
                return false;
            }
            const std::size_t left = bytes.size() - at;
            switch (major) {
                case 2:  // bytes
                case 3:  // text
                    if (!indefinite) {
                        if (argument > left) return false;
                        at += static_cast<std::size_t>(argument);
                        break;
                    }
                    [[fallthrough]];  // its chunks follow, up to a break
                case 4:               // array
                case 5: {             // map: twice as many items
                    if (static_cast<int>(open.size()) >= maxLevels) return false;
                    std::uint64_t items = argument;
                    if (major == 5 && !indefinite) {
                        if (items > left / 2) return false;
                        items *= 2;
                    }
                    // Every item takes a byte at least, so a count beyond the bytes is damage.
                    if (!indefinite && items > left) return false;
                    if (indefinite || items > 0) {
                        open.push_back({items, indefinite});
                        continue;  // the container's items come next
                    }
                    break;
                }
                case 6:        // a tag: the item it tags follows and stands in its place
                    continue;  // (the decoder refuses tags; counting none keeps this walk simple)
                default:       // integers, floats and simple values: their argument was all
                    break;
            }
        }
        // One item is complete: count it against the containers it closes.
        while (true) {
            if (open.empty()) {
                finished = true;
                break;
            }
            if (open.back().indefinite) break;
            if (--open.back().itemsLeft > 0) break;
            open.pop_back();
        }
    }
    return at == bytes.size();
}

}  // namespace platform
