// The real window, under a virtual X display: the console drives the demo scene through
// the SDL backend (a press, the keyboard focus, a screenshot of the window's pixels). And a
// headless run, which has no window, still takes screenshots, drawn in memory.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Png.h"
#include "support/GameProcess.h"
#include "support/Pixels.h"
#include "support/TempFolder.h"

namespace {

using Json = nlohmann::ordered_json;

using testsupport::near;
using testsupport::Rgb;
using testsupport::rgbAt;

// The window's scaling rounds differently from one SDL build to the next.
constexpr int kRounding = 4;

struct Png {
    std::vector<std::uint8_t> bytes;
    engine::DecodedImage image;

    // From the file's header: 8 bits a channel, colour type 2 = RGB without alpha.
    bool isRgb24() const { return bytes.size() > 25 && bytes[24] == 8 && bytes[25] == 2; }
};

Png readPng(const std::filesystem::path& file) {
    Png png;
    auto bytes = engine::readFile(file, 64 << 20);
    if (!bytes) {
        ADD_FAILURE() << "no file " << file;
        return png;
    }
    png.bytes = *bytes;
    auto decoded = engine::decodePng(png.bytes);
    if (!decoded) {
        ADD_FAILURE() << file << " is not a PNG";
        return png;
    }
    png.image = std::move(*decoded);
    return png;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Runs the game in a window on a fresh virtual display, its console reading `lines`.
testsupport::ScriptRun runInWindow(const std::filesystem::path& dir, const std::vector<std::string>& lines) {
    const auto script = dir / "window.script";
    {
        std::ofstream out(script);
        for (const auto& line : lines) out << line << "\n";
    }
    // The window's system libraries (D-Bus, Mesa) leak at exit, which a sanitizer build
    // would report as the game's failure; the game's own leaks are the headless tests' to find.
    const std::string command =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" SDL_AUDIODRIVER=dummy "
        "timeout 60 xvfb-run -a -s '-screen 0 720x1280x24' " +
        quoted(LUMAPIP_EXECUTABLE) + " --data-dir " + quoted((dir / "data").string()) +
        " --scene EngineDemo --script " + quoted(script.string()) + " 2>" + quoted((dir / "stderr.txt").string());
    testsupport::ScriptRun run{.commands = lines};
    FILE* game = ::popen(command.c_str(), "r");
    if (!game) return run;
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, game)) > 0;) output.append(buffer, n);
    const int raw = ::pclose(game);
    run.exitStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        run.answers.push_back(Json::parse(output.substr(start, end - start)));
    }
    return run;
}

// The demo's "Play" button: logical (160, 340) to (560, 460); the window starts at
// 540 x 960, three quarters of the game's 720 x 1280.
constexpr Rgb kButtonOrange{255, 196, 87};

TEST(Window, TheConsoleDrivesTheRealWindowAndReadsItsPixels) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const testsupport::TempFolder dir("window");
    const auto shot = dir / "window.png";
    const auto run = runInWindow(dir, {
                                          "frames 2",
                                          "press Play",
                                          "key down",
                                          "key down",
                                          "key up",
                                          "key enter",
                                          "object Counter",
                                          "screenshot " + shot.string(),
                                          "key escape",
                                          "quit",
                                      });
    std::ifstream errors(dir / "stderr.txt");
    const std::string stderrText((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    ASSERT_EQ(run.answers.size(), 10u) << stderrText;
    EXPECT_EQ(run.exitStatus, 0) << stderrText;
    EXPECT_EQ(run.answerTo("press Play")["pressed"], "Play");
    EXPECT_EQ(run.answerTo("key down", 0)["focus"], "Canvas/MenuPanel/Play")
        << "the first arrow shows the focus on the first button";
    EXPECT_EQ(run.answerTo("key down", 1)["focus"], "Canvas/MenuPanel/Settings");
    EXPECT_EQ(run.answerTo("key up")["focus"], "Canvas/MenuPanel/Play");
    EXPECT_EQ(run.answerTo("object Counter")["text"], "2") << "Enter pressed the focused Play";
    EXPECT_EQ(run.answerTo("key escape")["focus"], "Canvas/MenuPanel/Play")
        << "Escape with no Back on screen does nothing";

    const Json& taken = run.answerTo("screenshot");
    EXPECT_EQ(taken["screenshot"], shot.string());
    EXPECT_EQ(taken["width"], 540);
    EXPECT_EQ(taken["height"], 960);
    const Png png = readPng(shot);
    EXPECT_TRUE(png.isRgb24());
    ASSERT_EQ(png.image.width, 540);
    ASSERT_EQ(png.image.height, 960);
    EXPECT_TRUE(near(rgbAt(png.image, 131, 262), kButtonOrange, kRounding)) << rgbAt(png.image, 131, 262);
    // The focus ring around Play: white against the button, dark outside it.
    EXPECT_TRUE(near(rgbAt(png.image, 118, 300), {255, 255, 255}, kRounding)) << rgbAt(png.image, 118, 300);
    const Rgb outer = rgbAt(png.image, 115, 300);
    EXPECT_LT(outer.r + outer.g + outer.b, 150) << outer;
}

TEST(Window, AHeadlessRunDrawsItsScreenshotsInMemory) {
    const testsupport::TempFolder folder("window");
    const auto dir = folder / "data";
    const auto first = folder / "first.png";
    const auto spaced = folder / "with a space.png";
    auto run = testsupport::runScript(dir,
                                      {
                                          "screenshot " + first.string(),
                                          "key right",
                                          "screenshot " + spaced.string(),
                                          "key jump",
                                          "screenshot",
                                      },
                                      {"--scene", "EngineDemo"});
    ASSERT_EQ(run.answers.size(), 5u);
    EXPECT_EQ(run.answerTo("screenshot", 0)["width"], 720);
    EXPECT_EQ(run.answerTo("screenshot", 0)["height"], 1280);
    EXPECT_EQ(run.answerTo("key right")["focus"], "Canvas/MenuPanel/Play");
    EXPECT_EQ(run.answerTo("screenshot", 1)["screenshot"], spaced.string());
    EXPECT_EQ(run.answerTo("key jump")["error"],
              "KEY must be left, right, up, down, enter, space, escape or s, not 'jump'");
    EXPECT_EQ(run.answerTo("screenshot", 2)["error"], "usage: screenshot FILE");
    EXPECT_EQ(run.exitStatus, 1);

    const Png before = readPng(first);
    const Png after = readPng(spaced);
    EXPECT_TRUE(before.isRgb24());
    ASSERT_EQ(before.image.width, 720);
    ASSERT_EQ(after.image.height, 1280);
    EXPECT_TRUE(near(rgbAt(before.image, 175, 350), kButtonOrange, kRounding)) << rgbAt(before.image, 175, 350);
    EXPECT_FALSE(near(rgbAt(before.image, 157, 400), {255, 255, 255}, kRounding)) << "no focus yet";
    EXPECT_TRUE(near(rgbAt(after.image, 157, 400), {255, 255, 255}, kRounding)) << "the focus ring, drawn headless too";
}

}  // namespace
