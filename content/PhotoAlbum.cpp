/*
 * Turns a folder of picture files into square tiles of one size, in file-name order and without
 * repeats. The folder is listed, then its files are read, decoded and cropped in parallel batches,
 * while the choice of what to keep runs on the calling thread. A read can be started ahead on a
 * worker; taking the album then waits for that result if the folder matches, and otherwise reads
 * on the spot. Reasons for skipping a file travel with the album as text and reach the log only
 * when it is taken.
 */
#include "content/PhotoAlbum.h"

// Index
//   cropping and scaling
//   reading one file
//   reading a folder
//   the worker's read and the album taken last

#include <algorithm>
#include <atomic>
#include <cctype>
#include <future>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "engine/AtomicFile.h"
#include "engine/Jpeg.h"
#include "engine/Log.h"

// ---------------------------------------------------------------- cropping and scaling

engine::DecodedImage squareTile(const engine::DecodedImage& image, int side) {
    engine::DecodedImage tile;
    if (image.width <= 0 || image.height <= 0 || side <= 0) return tile;
    // The largest centred square: 300 x 200 gives crop 200, left 50, top 0. With an odd surplus
    // the extra pixel is cut from the right or bottom.
    const int crop = std::min(image.width, image.height);
    const int left = (image.width - crop) / 2;
    const int top = (image.height - crop) / 2;
    tile.width = tile.height = side;
    tile.rgba.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    for (int y = 0; y < side; ++y) {
        // The source rows this row covers; at least one, so that a small photo is enlarged.
        const int y0 = top + y * crop / side;
        // Neighbouring rows share their bounds, so no source row is lost when shrinking: crop 10
        // onto side 4 covers 0-2, 2-5, 5-7 and 7-10, ends excluded. Enlarging crop 2 onto side 4
        // repeats rows 0, 0, 1, 1. The forced extra row stays inside the crop because y0 is at
        // most top + crop - 1.
        const int y1 = std::max(y0 + 1, top + (y + 1) * crop / side);
        for (int x = 0; x < side; ++x) {
            const int x0 = left + x * crop / side;
            const int x1 = std::max(x0 + 1, left + (x + 1) * crop / side);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                // Pixels lie row by row, four bytes each: at width 300, row 2, column 5 starts at
                // byte (600 + 5) * 4 = 2420.
                const std::uint8_t* p =
                    &image.rgba[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(image.width) +
                                 static_cast<std::size_t>(x0)) *
                                4];
                for (int sx = x0; sx < x1; ++sx, p += 4) {
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            }
            const auto count = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            std::uint8_t* out = &tile.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                                            static_cast<std::size_t>(x)) *
                                           4];
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 9 / 4 = 2,
            // where plain division gives 1. The result cannot pass 255.
            for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return tile;
}

namespace {

// ---------------------------------------------------------------- reading one file

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool looksLikePng(const std::vector<std::uint8_t>& bytes) {
    // The size is tested first, since std::equal would otherwise read past the end of a short
    // file.
    return bytes.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, bytes.begin());
}

// The width and height a PNG's header announces, read before anything is decoded.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pngSize(const std::vector<std::uint8_t>& bytes) {
    // The signature, the chunk length and the chunk type fill bytes 0 to 15; width and height
    // follow as two big-endian words, so 24 bytes are needed. Bytes 00 00 02 80 read as 640.
    if (bytes.size() < 24) return std::nullopt;
    auto word = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    return std::pair{word(16), word(20)};
}

// Goes by the name alone, in either case of letters; readPhoto decides the format from the
// content, so a JPEG named .png is still read.
bool isPhotoFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

// Holds either a photo or the reason there is none.
struct OneFile {
    std::optional<AlbumPhoto> photo;
    std::string whySkipped;
};

// Runs on several threads at once, so it touches no shared state and hands its reason back instead
// of logging it.
OneFile readPhoto(const std::filesystem::path& path) {
    OneFile result;
    auto skip = [&](const std::string& why) {
        result.whySkipped = "skipping photo " + engine::quote(path.filename().string()) + ": " + why;
        return result;
    };
    std::string readError;
    engine::ReadFailure failure = engine::ReadFailure::Unreadable;
    const auto read = engine::readFile(path, PhotoAlbum::kMaxFileBytes, &readError, &failure);
    if (!read && failure == engine::ReadFailure::TooLarge)
        return skip("the file is over " + std::to_string(PhotoAlbum::kMaxFileBytes >> 20) + " MB");
    if (!read) return skip(readError);
    const std::vector<std::uint8_t>& bytes = *read;
    if (bytes.empty()) return skip("the file is empty");

    std::optional<engine::DecodedImage> decoded;
    if (looksLikePng(bytes)) {
        const auto announced = pngSize(bytes);
        // Compared as unsigned, because a header can announce a side above the range of int. A
        // file too short to announce a size goes on to the decoder.
        if (announced && (announced->first > static_cast<std::uint32_t>(engine::kMaxPngSide) ||
                          announced->second > static_cast<std::uint32_t>(engine::kMaxPngSide))) {
            return skip("the picture is " + std::to_string(announced->first) + " x " +
                        std::to_string(announced->second) + " pixels, over " + std::to_string(engine::kMaxPngSide) +
                        " a side");
        }
        decoded = engine::decodePng(bytes);
    } else if (engine::looksLikeJpeg(bytes)) {
        decoded = engine::decodeJpeg(bytes, PhotoAlbum::kTileSide);
    } else {
        return skip("not a PNG or JPEG file");
    }
    if (!decoded) return skip("does not decode (damaged, cut short or over the size limits)");
    result.photo = AlbumPhoto{path.stem().string(), squareTile(*decoded, PhotoAlbum::kTileSide)};
    return result;
}

// Covers the pixel bytes but not the dimensions, which is enough for tiles of one common side.
// Equal hashes are only a hint; the caller compares the pixels.
std::size_t hashOfPixels(const engine::DecodedImage& image) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(image.rgba.data()), image.rgba.size()));
}

// Runs work(i) for every i below count on the cores, the caller waiting.
template <class Work>
void onEveryCore(std::size_t count, Work work) {
    // Hands out the indices: fetch_add gives an index to one thread only, and a thread that
    // finishes a quick file simply takes the next.
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
    };
    // hardware_concurrency may report 0, hence the floor of 1. With 8 cores and 3 files this is 3:
    // two helpers and the caller.
    const auto threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), count);
    // Joined on the way out however run() ends (std::jthread, which the web build's libc++ lacks).
    std::vector<std::thread> helpers;
    // Must be declared after helpers, next and run: it is destroyed first, so the threads have
    // ended before what they refer to goes away. Destroying a thread that is still joinable would
    // end the program.
    struct JoinAll {
        std::vector<std::thread>& threads;
        ~JoinAll() {
            for (auto& thread : threads) thread.join();
        }
    } joinAll{helpers};
    try {
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had: those running and this one share the files.
    }
    run();
}

}  // namespace

// ---------------------------------------------------------------- reading a folder

AlbumRead PhotoAlbum::read(const std::filesystem::path& folder) {
    AlbumRead album;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        album.skipped.push_back("the photo folder " + engine::quote(folder.string()) + " is not a folder");
        return album;
    }
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (files.size() >= kMaxFilesLooked) break;
        // A file whose type cannot be told counts as not regular and is passed over; the increment
        // that follows overwrites its error, so the listing goes on.
        if (it->is_regular_file(error) && isPhotoFile(it->path())) files.push_back(it->path());
    }
    if (error) album.skipped.push_back("the photo folder could not be listed whole: " + error.message());
    // Directory order is unspecified; sorting makes the tile numbers, and which of two equal
    // photos is kept, repeatable.
    std::sort(files.begin(), files.end());
    std::vector<std::string> fileNames;  // of the photos kept, for the log

    // In file-name order, a batch at a time, until the board's most pairs are in. Two tiles
    // that look the same must be a pair, so a photo whose tile picture is one already kept
    // (a copy, or the same photo saved again) is skipped.
    std::unordered_multimap<std::size_t, std::size_t> keptByHash;
    std::size_t next = 0;
    while (album.photos.size() < kMaxPhotos && next < files.size()) {
        // No more than the open places, so the album cannot overshoot. With 5 places open and 20
        // files left, 5 are read; if 2 of them are skipped, the next round reads 2.
        const std::size_t batch = std::min(kMaxPhotos - album.photos.size(), files.size() - next);
        std::vector<OneFile> read(batch);
        // The vector has its full size beforehand and a thread writes only element i, so no lock
        // is needed.
        onEveryCore(batch, [&](std::size_t i) { read[i] = readPhoto(files[next + i]); });
        for (std::size_t i = 0; i < batch; ++i) {
            OneFile& one = read[i];
            if (!one.photo) {
                album.skipped.push_back(std::move(one.whySkipped));
                continue;
            }
            const std::size_t hash = hashOfPixels(one.photo->square);
            const auto [first, last] = keptByHash.equal_range(hash);
            const auto same = std::find_if(first, last, [&](const auto& kept) {
                return album.photos[kept.second].square.rgba == one.photo->square.rgba;
            });
            if (same != last) {
                album.skipped.push_back("skipping photo " + engine::quote(files[next + i].filename().string()) +
                                        ": the same picture as " + engine::quote(fileNames[same->second]));
                continue;
            }
            // The index is taken before the push, so it is the place this photo is about to get.
            // fileNames grows in step with album.photos, which lets one index serve both.
            keptByHash.emplace(hash, album.photos.size());
            fileNames.push_back(files[next + i].filename().string());
            album.photos.push_back(std::move(*one.photo));
        }
        next += batch;
    }
    return album;
}

// ---------------------------------------------------------------- the worker's read and the album taken last

namespace {

struct PendingRead {
    std::filesystem::path folder;
    std::shared_future<AlbumRead> result;
};

std::mutex pendingMutex;
std::optional<PendingRead> pending;  // guarded by pendingMutex
std::vector<std::string> lastNames;  // main thread

}  // namespace

void PhotoAlbum::startReading(const std::filesystem::path& folder) {
    std::lock_guard lock(pendingMutex);
    // A read of the same folder is left to finish. Another folder replaces the pending entry
    // further down; the earlier thread still runs to its end, but its result is dropped.
    if (pending && pending->folder == folder) return;
    std::promise<AlbumRead> promise;
    // The future is taken before the promise moves into the thread. Being shared, it can be copied
    // out under the lock and waited on without it.
    PendingRead read{folder, promise.get_future().share()};
    try {
        // Detached: the thread owns its promise, and a game that quits meanwhile does not wait.
        std::thread([folder, promise = std::move(promise)]() mutable {
            promise.set_value(PhotoAlbum::read(folder));
        }).detach();
    } catch (const std::system_error&) {
        return;  // no thread to be had: take() reads the folder itself
    }
    // Set only once the thread runs, so take() cannot wait on a promise that no one will fulfil.
    pending = std::move(read);
}

std::vector<AlbumPhoto> PhotoAlbum::take(const std::filesystem::path& folder, engine::Log& log) {
    std::optional<std::shared_future<AlbumRead>> started;
    {
        std::lock_guard lock(pendingMutex);
        if (pending && pending->folder == folder) started = pending->result;
        // A result is used once, even when the folder differs: a later take() without a new start
        // reads the folder afresh.
        pending.reset();
    }
    // Waits outside the lock for a worker that is still reading.
    AlbumRead album = started ? started->get() : read(folder);
    for (const auto& line : album.skipped) log.warning("{}", line);
    log.info("{} photos read from {}", album.photos.size(), engine::quote(folder.string()));
    lastNames.clear();
    // The names are copied before the photos move out to the caller, and replace those of the
    // previous album.
    for (const auto& photo : album.photos) lastNames.push_back(photo.name);
    return std::move(album.photos);
}

std::string PhotoAlbum::nameOfLastRead(int number) {
    // Numbers start at 1, so number 1 is entry 0. Anything outside the album, such as 0, gets the
    // plain "number 0" form.
    if (number >= 1 && static_cast<std::size_t>(number) <= lastNames.size()) {
        return lastNames[static_cast<std::size_t>(number - 1)];
    }
    return "number " + std::to_string(number);
}
