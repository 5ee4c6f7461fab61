// The tree's files as the game opens them at start: the snapshot (PlayerTree.dat) and its
// journal. The input is cut at "\n--\n": the first part becomes the snapshot's record and
// the second a journal record, each framed with a valid checksum so that the decoding
// behind the frames is reached; the journal also gets the second part's raw bytes after
// its record, as a torn or damaged tail.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <vector>

#include "FuzzSupport.h"
#include "engine/Log.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "platform/tree/TreeFrames.h"

namespace {

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [snapshot, journal] = fuzz::split(fuzz::asText(data, size));
    const auto folder = fuzz::scratchFolder() / "tree";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // Each file opens with its eight-byte mark, as the store writes it.
    std::vector<std::uint8_t> snapshotFile{'L', 'P', 'T', 'R', 'E', 'E', '1', '\n'};
    platform::appendTreeFrame(snapshotFile, bytesOf(snapshot));
    writeBytes(folder / "PlayerTree.dat", snapshotFile);
    std::vector<std::uint8_t> journalFile{'L', 'P', 'J', 'R', 'N', 'L', '1', '\n'};
    platform::appendTreeFrame(journalFile, bytesOf(journal));
    journalFile.insert(journalFile.end(), journal.begin(), journal.end());
    writeBytes(folder / "PlayerTree.dat.journal", journalFile);

    engine::Log log;
    {
        platform::EmbeddedTreeStore store(folder / "PlayerTree.dat", log);
        store.dumpJson("");
        store.setJsonAt("Probe", "1");
        store.flush();
    }
    return 0;
}
