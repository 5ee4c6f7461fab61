#pragma once
// The framing of the tree's files: each record is its payload's length and a checksum
// (4 + 4 bytes, little-endian) followed by the payload. A reader finds where the good
// records end and whether what follows is an unfinished last write (a kill or power loss
// mid-append) or damage further inside.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

struct TreeFrameScan {
    enum class End {
        Clean,     // every byte belongs to a good record
        TornTail,  // the last record is unfinished; nothing follows it
        Damaged,   // a bad record with more bytes after it
    };
    std::vector<std::span<const std::uint8_t>> payloads;
    std::size_t goodBytes = 0;  // the length of the good records from the start
    End end = End::Clean;
};

/// Appends one record framing the payload. Any thread.
void appendTreeFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload);

/// The good records at the start of the bytes, and what follows them. Any thread.
TreeFrameScan scanTreeFrames(std::span<const std::uint8_t> bytes);

}  // namespace platform
