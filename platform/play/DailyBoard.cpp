/*
 * Turns a date and a mode name into a seed, and the seed into a level and a shuffled deal. The
 * constructor and deal() each start their own generator from seed_, so repeated calls agree. The
 * number and order of draws are part of the result: one more or fewer changes the boards.
 */
#include "platform/play/DailyBoard.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <string>
#include <utility>

#include "platform/play/Levels.h"

namespace play {

std::uint64_t DailyBoard::fnv1a64(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::uint64_t DailyBoard::SplitMix64::next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t DailyBoard::SplitMix64::below(std::uint64_t n) {
    assert(n >= 1 && "a draw below n needs n of at least 1");
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // With n = 6, 2^64 leaves a remainder of 4, so the top four values are drawn again. For a
    // power of two none are.
    const std::uint64_t limit = max - (max % n + 1) % n;  // draws above it would favour the low numbers
    std::uint64_t draw;
    do {
        draw = next();
    } while (draw > limit);
    return draw % n;
}

DailyBoard::DailyBoard(std::string_view date, std::string_view mode)
    : seed_(fnv1a64(std::string(date) + "/" + std::string(mode))) {
    SplitMix64 draws(seed_);
    level_ = kFirstLevel + static_cast<int>(draws.below(kLastLevel - kFirstLevel + 1));
}

std::vector<int> DailyBoard::deal(int tiles, int pairs, int pictures) const {
    if (tiles <= 0 || pairs <= 0 || pictures <= 0) return {};
    SplitMix64 draws(seed_);
    draws.next();  // the level's draw

    // At least `pairs` long, so the index below stays inside it even when there are fewer pictures
    // than pairs.
    std::vector<int> pool(static_cast<std::size_t>(std::max(pictures, pairs)));
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = static_cast<int>(i);
    const auto available = static_cast<std::uint64_t>(pictures);
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(pairs) && i < available; ++i) {
        std::swap(pool[i], pool[i + draws.below(available - i)]);
    }

    std::vector<int> dealt(static_cast<std::size_t>(tiles));
    // Six tiles with three pairs take pool entries 0, 0, 1, 1, 2, 2.
    for (int t = 0; t < tiles; ++t)
        dealt[static_cast<std::size_t>(t)] = pool[static_cast<std::size_t>((t / 2) % pairs)];
    // `tiles` is above 0 here, so size() - 1 cannot wrap around.
    for (std::size_t i = dealt.size() - 1; i > 0; --i) std::swap(dealt[i], dealt[draws.below(i + 1)]);
    return dealt;
}

std::vector<int> DailyBoard::levelDeal() const {
    const LevelBoard* board = levelBoard(level_);
    return board ? deal(board->tiles(), board->pairs(), kPictureCount) : std::vector<int>{};
}

}  // namespace play
