// A shared replay file, as another player's game hands it over: it is read or refused with
// a reason, and a replay that reads writes a file that reads back as the same board.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "data/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto read = ReplayFile::read(fuzz::asText(data, size), &error);
    if (!read) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const auto again = ReplayFile::read(read->text(), &error);
    if (!again || again->board.deal != read->board.deal || again->board.presses != read->board.presses ||
        again->board.score != read->board.score || again->player.size() > ReplayFile::kMaxNameBytes * 3) {
        std::abort();
    }
    return 0;
}
