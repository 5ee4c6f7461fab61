#pragma once
// A replay as a file of its own, to share a day's board with a friend who plays it back:
// JSON with the format's name and version, who played, the board (mode, level, date, deal,
// budgets), how it ended, and its presses. A file is outside input: it is read with a size
// limit and every field checked, and one that does not read as a replay of this game is
// refused whole with the reason.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "state/FinishedBoard.h"

struct ReplayFile {
    static constexpr std::string_view kFormat = "lumapip-replay";
    static constexpr int kVersion = 1;
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    static constexpr std::size_t kMaxPresses = 10000;
    static constexpr std::size_t kMaxTiles = 64;
    static constexpr std::size_t kMaxNameBytes = 200;

    FinishedBoard board;
    std::string player;  ///< the name of who played it; may be empty

    /// The file's text.
    std::string text() const;
    /// The replay in `bytes`, or none with `error` saying what does not read.
    static std::optional<ReplayFile> read(std::string_view bytes, std::string* error);
    /// A file name for the share: "lumapip-replay-<date>-<mode>.json" for a day's board,
    /// "lumapip-replay-<mode>-level-<n>.json" for a level's.
    static std::string fileName(const FinishedBoard& board);
};
