#pragma once
// The day's board of a mode: its level and its deal follow from the date and the mode's
// name alone, so every device deals the same board on the same UTC day. The generator is
// written out here and shares nothing with the engine's random generator, so that no change
// elsewhere can change a day's board; a test holds the deals of one date as a fixture.
//
// The generator:
//   seed  = FNV-1a (64 bit) of the text "YYYY-MM-DD/MODE", e.g. "2026-12-25/NoTimeLimit"
//   draws = SplitMix64 from that seed; a number below n is a draw taken modulo n, drawing
//           again while it falls in the last, incomplete stretch of 2^64 (no bias)
//   level = kFirstLevel + (first draw below kLastLevel - kFirstLevel + 1)
//   deal  = from a generator started afresh from the seed, its first draw skipped:
//           a partial Fisher-Yates picks the board's pairs among the pictures (index i
//           swapped with i + a draw below pictures - i, for i = 0 .. pairs - 1); the tiles
//           take the picked pictures in order, each twice (a longer board takes them round
//           again); then a Fisher-Yates shuffles the tiles (from the last tile down to the
//           second, tile i swapped with a draw below i + 1).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace play {

class DailyBoard {
public:
    static constexpr int kFirstLevel = 3;  ///< the smallest board a day deals
    static constexpr int kLastLevel = 8;   ///< the largest

    /// The day's board of the mode named `mode` on `date` ("YYYY-MM-DD", not checked here).
    DailyBoard(std::string_view date, std::string_view mode);

    std::uint64_t seed() const { return seed_; }
    /// The level whose board, budgets and rules the day's board uses.
    int level() const { return level_; }
    /// Per tile, the index of its picture among `pictures`, for a board of `tiles` tiles
    /// and `pairs` pairs. The same numbers on every call.
    std::vector<int> deal(int tiles, int pairs, int pictures) const;
    /// The deal on the board of level(), from the pictures every board is dealt from.
    std::vector<int> levelDeal() const;

    /// FNV-1a, 64 bit: the seed of a day's board from its text.
    static std::uint64_t fnv1a64(std::string_view text);

    /// SplitMix64: one 64-bit state, each draw adds the golden-ratio step and mixes it.
    class SplitMix64 {
    public:
        explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
        std::uint64_t next();
        /// A draw in [0, n) without modulo bias; n must be at least 1.
        std::uint64_t below(std::uint64_t n);

    private:
        std::uint64_t state_;
    };

private:
    std::uint64_t seed_;
    int level_;
};

}  // namespace play
