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
    std::size_t damagedBytes = 0;  // bytes passed over between good records (resynchronising only)
};

/// What a scan does at a bad record that is not the file's unfinished last write.
enum class AfterDamage {
    Stop,           // the records after it are not read (a journal, whose order matters)
    Resynchronise,  // reading goes on at the next whole record with a good checksum
};

/// Appends one record framing the payload. Any thread.
void appendTreeFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload);

/// The good records at the start of the bytes, and what follows them; with Resynchronise,
/// every good record after damage too. Any thread.
TreeFrameScan scanTreeFrames(std::span<const std::uint8_t> bytes, AfterDamage afterDamage = AfterDamage::Stop);

}  // namespace platform
