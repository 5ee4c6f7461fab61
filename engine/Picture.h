#pragma once
// A picture in memory: RGBA8 pixels, rows top to bottom, with an identity of its own.
// The identity is what the board compares to tell whether two tiles show the same face,
// so it belongs to the object, never to its content: two pictures decoded from the same
// file are different pictures.
//
// Threads: create() and the identity are safe on any thread (downloads decode on
// workers). A picture's pixels are not synchronised: one thread at a time uses a picture,
// and a worker hands it over through something that orders memory (a done flag, the
// main-thread queue).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Picture {
public:
    /// A width x height picture of transparent pixels with a fresh identity; owned by
    /// the shared pointers. Any thread.
    static std::shared_ptr<Picture> create(int width, int height, std::string name = {});

    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    /// Unique per picture object for the whole process, never reused; stays the same
    /// whatever the pixels become.
    int id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }
    /// A label for logs and tools (a file name, a URL); carries no behaviour.
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    /// width x height x 4 bytes, RGBA, rows top to bottom; valid until the size changes.
    std::span<std::uint8_t> rgba() { return pixels_; }
    std::span<const std::uint8_t> rgba() const { return pixels_; }

    /// Decode a PNG file into this picture, which takes the file's size. On bad data
    /// returns false and leaves the picture as it was; the caller logs.
    bool loadPng(std::span<const std::uint8_t> bytes);
    /// Replace size and pixels; rgba must hold w x h x 4 bytes.
    void setPixels(int w, int h, std::vector<std::uint8_t> rgba);

private:
    struct Key {};

public:
    // Reached only through create(); public so that make_shared can call it.
    Picture(Key, int width, int height, std::string name);

private:
    int id_;
    int width_;
    int height_;
    std::string name_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
