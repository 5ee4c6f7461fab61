#include "app/GameWarmUp.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ThreadPool.h"
#include "scenes/MenuScene.h"
#include "scenes/Scenes.h"

namespace app {

namespace {
// The 8 x 8 board decodes 32 pictures of up to 290 x 290 RGBA and copies them once.
constexpr std::size_t kPictureBytes = std::size_t{290} * 290 * 4;
constexpr std::size_t kBoardPictureBuffers = 64;

/// Writes every byte of a fresh allocation, in a way the compiler may not leave out.
void touch(char* bytes, std::size_t size) {
    std::memset(bytes, 0, size);
    asm volatile("" : : "r"(bytes) : "memory");
}
}  // namespace

GameWarmUp::~GameWarmUp() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void GameWarmUp::start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { run(); });
}

void GameWarmUp::run() {
    // The menu's pictures first: the start builds the menu while this paints.
    if (stop_) return;
    scenes::paintMenuPictures();
    if (stop_) return;
    scenes::paintGamePictures();

    // The pool's threads are made now, each taking a first task, rather than on the first decode.
    if (stop_) return;
    engine::ThreadPool& pool = engine::ThreadPool::shared();
    pool.forEach(4 * (pool.threadCount() + 1), [](std::size_t) {
        auto scratch = std::make_unique<char[]>(4096);
        touch(scratch.get(), 4096);
    });

    // Fault the board's pictures' worth of heap in once; freed, malloc keeps it for the board.
    std::vector<std::unique_ptr<char[]>> buffers;
    buffers.reserve(kBoardPictureBuffers);
    for (std::size_t i = 0; i < kBoardPictureBuffers && !stop_; ++i) {
        buffers.emplace_back(new char[kPictureBytes]);
        touch(buffers.back().get(), kPictureBytes);
    }
    buffers.clear();
    done_ = !stop_;
}

}  // namespace app
