// Sound through the mixer, on SDL's dummy driver (no sound card needed): which source is
// playing, music apart from effects, and clips that cannot be played.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sdl/SdlAudio.h"
#include "engine/ui/AudioSource.h"
#include "tests/engine/EngineFixture.h"

namespace {

using engine::AudioSource;

// Half a second of a quiet tone as 16-bit mono PCM, the smallest file the mixer plays.
void writeWav(const std::filesystem::path& file) {
    const std::uint32_t rate = 22050;
    std::vector<std::int16_t> samples(rate / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i % 50) * 40);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::ofstream out(file, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

class SdlAudioTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        writeWav(paths.streamingAssets / "click.wav");
        std::filesystem::create_directories(paths.streamingAssets / "Audio");
        writeWav(paths.streamingAssets / "Audio" / "match.wav");
        audio = std::make_unique<engine::SdlAudio>(log);
        ASSERT_FALSE(audio->silent()) << "the dummy driver always opens";
    }

    AudioSource& source(const std::string& name, std::filesystem::path file, bool loop = false) {
        auto& s = make(name).addComponent<AudioSource>();
        s.clip = std::make_shared<engine::AudioClip>(engine::AudioClip{name, std::move(file)});
        s.loop = loop;
        return s;
    }

    int errorsMentioning(const std::string& text) {
        int count = 0;
        for (const auto& line : log.lines())
            count += line.starts_with("[error]") && line.find(text) != std::string::npos;
        return count;
    }

    std::unique_ptr<engine::SdlAudio> audio;
};

TEST_F(SdlAudioTest, EachSourcePlaysItsOwnClipUntilStopped) {
    AudioSource& tile = source("Tile", "click.wav");  // read through the engine's asset reader
    AudioSource& grid = source("Grid", "Audio/match.wav");
    AudioSource& music = source("Main Camera", "click.wav", true);

    audio->play(tile);
    audio->play(grid);
    audio->play(music);
    EXPECT_TRUE(audio->isPlaying(tile));
    EXPECT_TRUE(audio->isPlaying(grid));
    EXPECT_TRUE(audio->isPlaying(music));

    audio->play(tile);  // again: replaces its own sound, leaves the others
    audio->stop(grid);
    EXPECT_TRUE(audio->isPlaying(tile));
    EXPECT_FALSE(audio->isPlaying(grid));
    EXPECT_TRUE(audio->isPlaying(music));
    audio->stop(music);
    EXPECT_FALSE(audio->isPlaying(music));
    EXPECT_TRUE(audio->isPlaying(tile));
    EXPECT_EQ(errorsMentioning("sound"), 0);
}

TEST_F(SdlAudioTest, AMissingOrBrokenClipIsLoggedOnceAndPlaysNothing) {
    std::ofstream(paths.streamingAssets / "broken.wav") << "not a sound";
    // A clip named by a path outside the shipped assets is refused like a missing one.
    const std::string outside = (paths.streamingAssets / "click.wav").string();
    for (const char* file : {"missing.wav", "broken.wav", outside.c_str()}) {
        SCOPED_TRACE(file);
        AudioSource& effect = source("Effect", file);
        AudioSource& music = source("Music", file, true);
        for (int i = 0; i < 3; ++i) {
            audio->play(effect);
            audio->play(music);
        }
        EXPECT_FALSE(audio->isPlaying(effect));
        EXPECT_FALSE(audio->isPlaying(music));
        EXPECT_EQ(errorsMentioning(file), 2) << "once as an effect, once as music";
    }
}

}  // namespace
