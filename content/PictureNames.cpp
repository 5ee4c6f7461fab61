#include "content/PictureNames.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "engine/Picture.h"

namespace {

// In the order of the shipped files, 1.png to 32.png (tools/make-tile-pictures.sh).
constexpr std::array<std::string_view, 32> kAnimals = {
    "elephant",  "giraffe",    "turtle",   "octopus",  "crab",    "honeybee", "butterfly",     "snail",
    "ladybird",  "penguin",    "owl",      "flamingo", "parrot",  "dolphin",  "tropical fish", "blowfish",
    "crocodile", "snake",      "hedgehog", "rabbit",   "unicorn", "camel",    "pig",           "rooster",
    "swan",      "baby chick", "sloth",    "skunk",    "T. rex",  "spider",   "peacock",       "seal",
};

constexpr std::string_view kFallbackPrefix = "fallback ";

// The number a text is made of, alone; 0 for anything else.
int wholeNumber(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? number : 0;
}

}  // namespace

std::string spokenNameOf(const engine::Picture& picture) {
    const std::string& name = picture.name();
    if (name.starts_with(kFallbackPrefix)) return "face " + name.substr(kFallbackPrefix.size());
    std::string stem = std::filesystem::path(name).stem().string();
    if (const int n = wholeNumber(stem); n >= 1 && n <= static_cast<int>(kAnimals.size()))
        return std::string(kAnimals[static_cast<std::size_t>(n - 1)]);
    // A file of the player's own: its name, with the usual word separators as spaces.
    for (char& c : stem) {
        if (c == '_' || c == '-') c = ' ';
    }
    return stem.empty() ? "picture" : stem;
}
