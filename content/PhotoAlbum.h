#pragma once
// The player's own photos ("My photos"): the PNG and JPEG files of a folder on the device,
// each cropped to a centred square and scaled to the tile size. Photos are only read: they
// never leave the device and are never copied anywhere.
//
// Reading is slow (a phone's photo is megabytes of JPEG), so it runs on a worker thread:
// the menu starts it as soon as the photos are chosen, and the board takes the result.
// A file that cannot be used is skipped with a log line; its size is checked before it is
// read and its dimensions before it is decoded, so a huge or hostile file costs little.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Png.h"

namespace engine {
class Log;
}

struct AlbumPhoto {
    std::string name;             ///< the file name without its extension
    engine::DecodedImage square;  ///< kTileSide x kTileSide
};

struct AlbumRead {
    std::vector<AlbumPhoto> photos;    ///< in file-name order, at most kMaxPhotos
    std::vector<std::string> skipped;  ///< one line per file left out, and why
};

class PhotoAlbum {
public:
    PhotoAlbum() = delete;

    static constexpr int kTileSide = 290;          ///< the side of a tile picture
    static constexpr std::size_t kMaxPhotos = 32;  ///< the most pairs a board holds
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{40} << 20;
    /// Files of a folder looked at, at most: a folder of thousands stays quick to list.
    static constexpr std::size_t kMaxFilesLooked = 1000;

    /// Read the folder, the caller waiting (decoding spread over the cores). Any thread;
    /// logs nothing: what was skipped is in the answer.
    static AlbumRead read(const std::filesystem::path& folder);

    /// Start reading the folder on a worker thread, unless a read of it is already under way
    /// or waiting to be taken. Main thread.
    static void startReading(const std::filesystem::path& folder);
    /// The photos of the folder: those of the read started for it (waited for when it is
    /// still running) or of a new read. Writes the skipped files to the log, and keeps the
    /// photos' names for pictureName. Main thread.
    static std::vector<AlbumPhoto> take(const std::filesystem::path& folder, engine::Log& log);

    /// The name of photo `number` (1 and up) of the album taken last; "number N" past its
    /// photos, where the board shows stand-in faces. Main thread.
    static std::string nameOfLastRead(int number);
};

/// The centred square of the picture, scaled to side x side (each pixel the mean of the
/// pixels it covers). An empty picture gives an empty one. Any thread.
engine::DecodedImage squareTile(const engine::DecodedImage& image, int side);
