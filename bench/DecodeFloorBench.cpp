// The floor of a game scene's picture work: reading the 32 cached tile pictures and decoding
// them to RGBA with each of three independent decoders (libpng's simplified API, stb_image,
// libspng), spread over a pool of threads that is made once and kept, as the game's is. The
// pool here is its own, not the game's, so the floor shares no code with what it measures.

#include <benchmark/benchmark.h>

#include <png.h>
#include <spng.h>
#include <stb_image.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/ProcessCpu.h"
#include "support/ShippedAssets.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Workers that wait for a batch, take files by index until none is left, and report back.
class KeptPool {
public:
    // With zero helpers the pool still works: run() does the whole batch on the calling thread and
    // has nobody to wait for. The threads start in the body, once every member they read is
    // initialised.
    explicit KeptPool(unsigned helpers) {
        for (unsigned i = 0; i < helpers; ++i) threads_.emplace_back([this] { serve(); });
    }
    ~KeptPool() {
        {
            // The flag changes under the mutex so that a helper between testing its condition and
            // falling asleep can't miss the wake-up.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }
    // Blocks until every helper has reported back, even one that found no work left. That wait
    // keeps the borrowed task alive while it is in use and makes it sound to reset the shared
    // fields for the next batch. One caller at a time.
    void run(std::size_t count, const std::function<void(std::size_t)>& task) {
        {
            std::lock_guard lock(mutex_);
            task_ = &task;
            count_ = count;
            next_.store(0);
            busy_ = threads_.size();
            ++batch_;
        }
        wake_.notify_all();
        take();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
    }

private:
    // Each fetch_add hands an index to exactly one thread. With 32 files and 4 threads, 0 to 31
    // are worked on, and each thread then draws one number past the end and stops, leaving next_
    // at 36.
    void take() {
        for (std::size_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) (*task_)(i);
    }
    void serve() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            // Comparing batch numbers makes a helper join each batch once, and lets it catch one
            // announced before it began to wait.
            wake_.wait(lock, [&] { return stop_ || batch_ != seen; });
            if (stop_) return;
            seen = batch_;
            // Released while working, or the helpers would decode one at a time.
            lock.unlock();
            take();
            lock.lock();
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)>* task_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    // Helpers yet to report in this batch; the caller of run() is not counted.
    std::size_t busy_ = 0;
    std::uint64_t batch_ = 0;
    bool stop_ = false;
};

KeptPool& pool() {
    // The caller works too, so 8 hardware threads give 7 helpers; an unknown count, reported as 0,
    // gives none.
    static KeptPool kept(std::max(1u, std::thread::hardware_concurrency()) - 1);
    return kept;
}

// A file that can't be opened yields no bytes, which then fails to decode.
Bytes readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool decodeWithLibpng(const Bytes& file, Bytes& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    // Set after the header is read, which fills in the file's own format, and before the size is
    // computed from it.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

bool decodeWithStb(const Bytes& file, Bytes& rgba) {
    int width = 0, height = 0, channels = 0;
    // The final 4 forces RGBA output, whatever channel count the file has.
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4);
    if (!pixels) return false;
    rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return true;
}

bool decodeWithSpng(const Bytes& file, Bytes& rgba) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx) return false;
    std::size_t size = 0;
    bool ok = spng_set_png_buffer(ctx, file.data(), file.size()) == 0 &&
              spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        rgba.resize(size);
        ok = spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

// Argument 0: libpng, 1: stb_image, 2: libspng.
void BM_ReadAndDecode32PicturesFloor(benchmark::State& state) {
    using Decoder = bool (*)(const Bytes&, Bytes&);
    const Decoder decoders[] = {decodeWithLibpng, decodeWithStb, decodeWithSpng};
    const char* names[] = {"libpng", "stb_image", "libspng"};
    const Decoder decode = decoders[state.range(0)];
    state.SetLabel(names[state.range(0)]);

    testsupport::TempFolder folder("decodefloor");
    testsupport::copyShippedPictures(folder / "Textures");
    std::vector<std::filesystem::path> files;
    for (int n = 1; n <= 32; ++n) files.push_back(folder / "Textures" / testsupport::pictureName(n));
    // One slot per picture, so threads write without a lock; later iterations reuse the buffers'
    // capacity.
    std::vector<Bytes> pixels(files.size());
    std::atomic<bool> failed{false};
    const std::function<void(std::size_t)> task = [&](std::size_t i) {
        if (!decode(readWhole(files[i]), pixels[i])) failed.store(true);
    };
    {
        bench::ProcessCpuCounter cpu(state);
        for (auto _ : state) {
            pool().run(files.size(), task);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    if (failed.load()) state.SkipWithError("a picture did not decode");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 32));
}
// Real time, because the main thread's CPU time would miss the helpers' work.
BENCHMARK(BM_ReadAndDecode32PicturesFloor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
