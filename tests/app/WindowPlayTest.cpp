// The game in its real window, under a virtual X display, driven through the console over
// a pipe the way a player would go: the loading screen, the sign-in panel closed, the
// menu, and a level of each mode played to its end by presses, with screenshots of the
// menu, a board half played and the win screen checked for what must be on them, and of
// a tile mid flip and the lose card. And a level won with the keyboard alone.
//
// Set LUMAPIP_SCREENSHOT_DIR to keep the screenshots there, shrunk to 360 x 640
// (menu.png, board.png, win.png, flip.png, lose.png).
//
// Index
//   the game in a window
//   screenshots
//   the board's tiles
//   tests

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Png.h"
#include "support/BoardMoves.h"
#include "support/Pixels.h"
#include "support/TempFolder.h"
#include "support/game/TileLayout.h"

namespace {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------- the game in a window

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// One game in a window of its own virtual display; the console reads our lines from a
// pipe and answers each with a line of JSON. The window keeps running frames between
// commands, as it does for a player.
class WindowGame {
public:
    WindowGame(const std::filesystem::path& dir, unsigned seed) : stderrFile_(dir / "stderr.txt") {
        int toGame[2], fromGame[2];
        if (pipe(toGame) != 0 || pipe(fromGame) != 0) throw std::runtime_error("pipe failed");
        // A server number of our own keeps parallel window tests off each other's display.
        const std::string server = std::to_string(200 + (getpid() * 7 + static_cast<int>(seed)) % 700);
        const std::vector<std::string> args{"timeout",
                                            "300",
                                            "xvfb-run",
                                            "-a",
                                            "-n",
                                            server,
                                            "-s",
                                            "-screen 0 720x1280x24",
                                            LUMAPIP_EXECUTABLE,
                                            "--data-dir",
                                            (dir / "data").string(),
                                            "--seed",
                                            std::to_string(seed),
                                            "--script",
                                            "-"};
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(toGame[0], STDIN_FILENO);
            dup2(fromGame[1], STDOUT_FILENO);
            const int errors = open(stderrFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errors >= 0) dup2(errors, STDERR_FILENO);
            for (int fd : {toGame[0], toGame[1], fromGame[0], fromGame[1]}) close(fd);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // The window's system libraries (X, GL, D-Bus) leak at exit; the game's own
            // leaks are the headless tests' to find.
            const char* asan = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS",
                   ((asan && *asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0").c_str(), 1);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(toGame[0]);
        close(fromGame[1]);
        toGame_ = toGame[1];
        fromGame_ = fromGame[0];
    }
    ~WindowGame() {
        finish();
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    WindowGame(const WindowGame&) = delete;
    WindowGame& operator=(const WindowGame&) = delete;

    Json ask(const std::string& command) {
        const std::string line = command + "\n";
        if (toGame_ < 0 || write(toGame_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            throw std::runtime_error("the game is not listening (" + command + "): " + errors());
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            if (auto newline = pending_.find('\n'); newline != std::string::npos) {
                Json answer = Json::parse(pending_.substr(0, newline));
                pending_.erase(0, newline + 1);
                return answer;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) throw std::runtime_error("no answer to '" + command + "'");
            pollfd ready{fromGame_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(fromGame_, buffer, sizeof buffer);
            if (n <= 0) throw std::runtime_error("the game ended before answering '" + command + "': " + errors());
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    /// Ask until `done` holds for the answer, running a few frames between; false if it never does.
    bool askUntil(const std::string& command, const std::function<bool(const Json&)>& done, int tries = 100) {
        for (int i = 0; i < tries; ++i) {
            if (done(ask(command))) return true;
            ask("frames 5");
        }
        return false;
    }

    /// Quit, and the game's exit status.
    int finish() {
        if (toGame_ < 0) return status_;
        try {
            ask("quit");
        } catch (const std::exception&) {
        }
        close(toGame_);
        close(fromGame_);
        toGame_ = fromGame_ = -1;
        int raw = 0;
        waitpid(pid_, &raw, 0);
        pid_ = -1;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
    }

    std::string errors() const {
        std::ifstream in(stderrFile_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path stderrFile_;
    int pid_ = -1;
    int toGame_ = -1;
    int fromGame_ = -1;
    int status_ = -1;
    std::string pending_;
};

bool shows(const Json& panels, const char* name) { return panels.contains(name) && panels[name] == true; }

// ---------------------------------------------------------------- screenshots

using testsupport::near;
using testsupport::Rgb;

constexpr Rgb kTileBack{92, 84, 196};
constexpr Rgb kButtonOrange{255, 196, 87};
constexpr Rgb kLitStar{255, 200, 60};
constexpr Rgb kWhite{255, 255, 255};

// A screenshot of the window, read in logical units of the 720 x 1280 screen.
struct Shot {
    engine::DecodedImage image;

    float scale() const { return static_cast<float>(image.width) / 720.0f; }
    Rgb at(float x, float y) const {
        const int px = std::clamp(static_cast<int>(x * scale()), 0, image.width - 1);
        const int py = std::clamp(static_cast<int>(y * scale()), 0, image.height - 1);
        return testsupport::rgbAt(image, px, py);
    }
};

// Take a screenshot; checks that the file is a PNG as big as the window's pixels.
Shot screenshot(WindowGame& game, const std::filesystem::path& file) {
    const Json taken = game.ask("screenshot " + file.string());
    Shot shot;
    const auto bytes = engine::readFile(file, 64 << 20);
    if (!bytes) {
        ADD_FAILURE() << "no screenshot " << file << ": " << taken.dump();
        return shot;
    }
    auto decoded = engine::decodePng(*bytes);
    if (!decoded) {
        ADD_FAILURE() << file << " is not a PNG";
        return shot;
    }
    shot.image = std::move(*decoded);
    EXPECT_EQ(shot.image.width, taken.value("width", 0)) << file;
    EXPECT_EQ(shot.image.height, taken.value("height", 0)) << file;
    EXPECT_EQ(shot.image.width * 16, shot.image.height * 9) << "the window shows the portrait screen";
    return shot;
}

// The screenshot averaged down to width x height, each new pixel the mean of the area it
// covers, as an RGB PNG.
std::vector<std::uint8_t> shrunk(const engine::DecodedImage& image, int width, int height) {
    const double sx = static_cast<double>(image.width) / width, sy = static_cast<double>(image.height) / height;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum[3] = {0, 0, 0}, area = 0;
            for (int py = static_cast<int>(y * sy);
                 py < std::min(image.height, static_cast<int>(std::ceil((y + 1) * sy))); ++py) {
                const double h = std::min<double>(py + 1, (y + 1) * sy) - std::max<double>(py, y * sy);
                for (int px = static_cast<int>(x * sx);
                     px < std::min(image.width, static_cast<int>(std::ceil((x + 1) * sx))); ++px) {
                    const double w = std::min<double>(px + 1, (x + 1) * sx) - std::max<double>(px, x * sx);
                    const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) +
                                           static_cast<std::size_t>(px)) *
                                          4;
                    for (int c = 0; c < 3; ++c) sum[c] += image.rgba[i + static_cast<std::size_t>(c)] * w * h;
                    area += w * h;
                }
            }
            for (int c = 0; c < 3; ++c) {
                rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3 +
                    static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(std::lround(sum[c] / area));
            }
        }
    }
    return engine::encodePng(width, height, rgb, 3);
}

// Small copies for the documentation, kept only when asked for.
void keepSmallCopy(const Shot& shot, const std::string& name) {
    const char* folder = std::getenv("LUMAPIP_SCREENSHOT_DIR");
    if (!folder || !*folder || shot.image.width == 0) return;
    std::string error;
    EXPECT_TRUE(engine::writeFileAtomically(std::filesystem::path(folder) / name, shrunk(shot.image, 360, 640), &error))
        << error;
}

// ---------------------------------------------------------------- the board's tiles

struct Board {
    Json answer;
    std::vector<std::vector<int>> pairs;  ///< the tiles of each picture still to find

    explicit Board(Json board)
        : answer(std::move(board)), pairs(testsupport::pairsOf(answer, /*pressableOnly=*/true)) {}
    int faceDown() const {
        int count = 0;
        for (const auto& tile : answer["tiles"]) count += tile["faceUp"] == false && tile["alpha"].get<float>() > 0;
        return count;
    }
};

Board boardOf(WindowGame& game) {
    Json answer;
    game.askUntil("board", [&](const Json& a) {
        answer = a;
        return !a.contains("error") && a["active"] == true && !a["tiles"].empty();
    });
    return Board(answer);
}

// A level button of the shown level panel, then its board once it is dealt.
Board startLevel(WindowGame& game, const char* mode, const char* gridName) {
    EXPECT_EQ(game.ask("press Play")["pressed"], "Play");
    EXPECT_EQ(game.ask(std::string("press ") + mode)["pressed"], mode);
    EXPECT_EQ(game.ask(std::string("press ") + gridName)["pressed"], gridName);
    return boardOf(game);
}

void pressTile(WindowGame& game, int index) { EXPECT_EQ(game.ask("tile " + std::to_string(index))["pressed"], index); }

void matchPairs(WindowGame& game, const Board& board, std::size_t count) {
    for (std::size_t p = 0; p < count && p < board.pairs.size(); ++p) {
        pressTile(game, board.pairs[p][0]);
        pressTile(game, board.pairs[p][1]);
    }
}

// The trivia screen follows a won board after half a second; its Close shows the win pop-up.
void closeTrivia(WindowGame& game) {
    EXPECT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "TriviaScreen"); }));
    EXPECT_EQ(game.ask("press Close")["pressed"], "Close");
    EXPECT_TRUE(shows(game.ask("panels"), "WinPopUp"));
}

void backToTheMenu(WindowGame& game) {
    EXPECT_EQ(game.ask("press Home")["pressed"], "Home");
    EXPECT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "MenuPanel"); }));
}

// ---------------------------------------------------------------- tests

TEST(WindowPlay, EachModeIsPlayedToItsEndByPressesAndTheScreenshotsShowIt) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const testsupport::TempFolder dir("window");
    WindowGame game(dir, 5);

    // Loading, then the sign-in panel of a first start, closed by playing without signing in.
    EXPECT_TRUE(shows(game.ask("panels"), "loadingPanel"));
    ASSERT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "SignInPanel"); })) << game.errors();
    EXPECT_EQ(game.ask("press Continue")["pressed"], "Continue");
    const Json menuPanels = game.ask("panels");
    EXPECT_TRUE(shows(menuPanels, "MenuPanel"));
    EXPECT_FALSE(shows(menuPanels, "SignInPanel"));

    const Shot menu = screenshot(game, dir / "menu.png");
    // Beside the captions: Play in orange, the four others white.
    EXPECT_TRUE(near(menu.at(190, 525), kButtonOrange, 6)) << "Play: " << menu.at(190, 525);
    for (float y : {660.0f, 795.0f, 930.0f, 1065.0f})
        EXPECT_TRUE(near(menu.at(190, y), kWhite, 6)) << y << ": " << menu.at(190, y);
    EXPECT_TRUE(near(menu.at(360, 130), kTileBack, 8)) << "the emblem: " << menu.at(360, 130);
    // The loading screen stays shown beneath the menu; its title must not show through
    // between the menu's title and its buttons.
    for (float x = 100; x < 620; x += 4) {
        const Rgb c = menu.at(x, 445);
        ASSERT_GT(c.r + c.g + c.b, 450) << "something dark at (" << x << ", 445): " << c;
    }
    keepSmallCopy(menu, "menu.png");

    // No time limit, level 1 to the win; then its next level, photographed half played.
    Board first = startLevel(game, "NoTimeLimit", "Grid3X2");
    ASSERT_EQ(first.pairs.size(), 3u);
    matchPairs(game, first, 3);
    closeTrivia(game);
    EXPECT_EQ(game.ask("press NextLevel")["pressed"], "NextLevel");
    Board second = boardOf(game);
    ASSERT_EQ(second.pairs.size(), 6u);
    matchPairs(game, second, 3);
    pressTile(game, second.pairs[3][0]);
    game.ask("step 1");  // the bursts fade; the banner fills
    EXPECT_TRUE(game.askUntil("object HouseBanner", [](const Json& o) { return o.value("activeInScene", false); }));
    const Board half(game.ask("board"));
    EXPECT_EQ(half.faceDown(), 5);
    const Shot board = screenshot(game, dir / "board.png");
    const auto rects = testsupport::tileRects("Grid4X3");
    ASSERT_EQ(rects.size(), 12u);
    int backs = 0;
    for (const auto& r : rects) backs += near(board.at(r.x + r.w / 2, r.y + r.h / 2), kTileBack, 8);
    EXPECT_EQ(backs, half.faceDown()) << "face-down backs counted on the screenshot";
    EXPECT_TRUE(near(board.at(710, 1270), kTileBack, 8)) << "the banner: " << board.at(710, 1270);
    keepSmallCopy(board, "board.png");

    for (std::size_t p = 3; p < second.pairs.size(); ++p) {
        if (p > 3) pressTile(game, second.pairs[p][0]);
        pressTile(game, second.pairs[p][1]);
    }
    closeTrivia(game);
    const Shot win = screenshot(game, dir / "win.png");
    // Six pairs found without a miss: 64 points, three stars.
    EXPECT_EQ(game.ask("object ScoreList/Score/Value")["text"], "64");
    for (int s = 0; s < 3; ++s) {
        const Rgb star = win.at(260.0f + 100.0f * static_cast<float>(s), s == 1 ? 419.0f : 433.0f);
        EXPECT_TRUE(near(star, kLitStar, 10)) << "star " << s + 1 << ": " << star;
    }
    EXPECT_TRUE(near(win.at(190, 715), kButtonOrange, 6)) << "Next level: " << win.at(190, 715);
    keepSmallCopy(win, "win.png");
    backToTheMenu(game);

    // The countdown, level 1, to the win; its first tile photographed as it turns.
    Board timed = startLevel(game, "TimeChallenge", "Grid3X2");
    pressTile(game, timed.pairs[0][0]);
    game.ask("frames 1");
    keepSmallCopy(screenshot(game, dir / "flip.png"), "flip.png");
    pressTile(game, timed.pairs[0][1]);
    for (std::size_t p = 1; p < timed.pairs.size(); ++p) {
        pressTile(game, timed.pairs[p][0]);
        pressTile(game, timed.pairs[p][1]);
    }
    closeTrivia(game);
    backToTheMenu(game);
    // Two won levels of the relaxed mode opened its level 3; level 4 waits behind its padlock.
    game.ask("press Play");
    game.ask("press NoTimeLimit");
    EXPECT_EQ(game.ask("object Mode1LevelSelection/Levels/Grid4X4/Padlock")["activeInScene"], false);
    EXPECT_EQ(game.ask("object Mode1LevelSelection/Levels/Grid5X4/Padlock")["activeInScene"], true);
    game.ask("press Mode1LevelSelection/Home");

    // The budget of moves, level 1, spent on misses: the level is lost.
    Board limited = startLevel(game, "LimitedTries", "Grid3X2");
    const int budget = limited.answer["noOfMoves"].get<int>();
    // A miss every time: one tile of each picture in turn, so no two presses in a row match.
    for (int press = 0; press < budget; ++press) pressTile(game, limited.pairs[static_cast<std::size_t>(press % 3)][0]);
    // The last press is seen for a moment; then the card says why.
    EXPECT_FALSE(shows(game.ask("panels"), "LoosePopUp"));
    // The window's frames last what the display gives them: wait for the card, not a count.
    EXPECT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "LoosePopUp"); }));
    EXPECT_EQ(game.ask("board")["active"], false);
    EXPECT_EQ(game.ask("object LosePopUp/Reason")["text"], "Out of moves");
    keepSmallCopy(screenshot(game, dir / "lose.png"), "lose.png");
    EXPECT_EQ(game.finish(), 0) << game.errors();
}

// The keyboard's focus, moved with arrows until the focused object's path ends with
// `target`; the arrow is chosen from the tile numbers where both are tiles.
bool focusOn(WindowGame& game, const std::string& target, Json* last = nullptr) {
    const auto ends = [&](const Json& answer) {
        const std::string focus = answer["focus"].is_string() ? answer["focus"].get<std::string>() : "";
        return focus.size() >= target.size() && focus.compare(focus.size() - target.size(), target.size(), target) == 0;
    };
    const auto tileNumber = [](const std::string& path) {
        const auto open = path.rfind("TileButton (");
        return open == std::string::npos ? -1 : std::atoi(path.c_str() + open + 12);
    };
    Json answer = game.ask("key right");  // shows the focus where there was none
    for (const char* sweep : {"right", "left"}) {
        std::string previous;
        for (int step = 0; step < 80; ++step) {
            if (ends(answer)) {
                if (last) *last = answer;
                return true;
            }
            const std::string focus = answer["focus"].is_string() ? answer["focus"].get<std::string>() : "";
            if (focus == previous) break;  // the end of this sweep
            previous = focus;
            const int from = tileNumber(focus), to = tileNumber(target);
            const char* arrow = from >= 0 && to >= 0 ? (to > from ? "right" : "left") : sweep;
            answer = game.ask(std::string("key ") + arrow);
        }
    }
    return false;
}

void pressWithKeys(WindowGame& game, const std::string& target) {
    ASSERT_TRUE(focusOn(game, target)) << target;
    game.ask("key enter");
}

TEST(WindowPlay, ALevelIsWonWithTheKeyboardAlone) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const testsupport::TempFolder dir("keyboard");
    WindowGame game(dir, 9);
    ASSERT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "SignInPanel"); })) << game.errors();

    pressWithKeys(game, "SignInPanel/Continue");
    EXPECT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "MenuPanel"); }));
    pressWithKeys(game, "MenuPanel/Play");
    EXPECT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "modeSlctnPanel"); }));
    pressWithKeys(game, "ModeSelectionPanel/LimitedTries");
    EXPECT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "Mode3LevelSelection"); }));
    pressWithKeys(game, "Mode3LevelSelection/Levels/Grid3X2");
    const Board board = boardOf(game);
    ASSERT_EQ(board.pairs.size(), 3u);

    for (std::size_t p = 0; p < board.pairs.size(); ++p) {
        for (int tile : board.pairs[p]) pressWithKeys(game, "TileButton (" + std::to_string(tile) + ")");
        if (p == 0) {
            // Escape pauses the board, and on the pause screen resumes it.
            game.ask("key escape");
            EXPECT_TRUE(shows(game.ask("panels"), "PausePopUp"));
            game.ask("key escape");
            EXPECT_FALSE(shows(game.ask("panels"), "PausePopUp"));
        }
    }
    EXPECT_EQ(game.ask("board")["matchesAchieved"], 3);
    EXPECT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "TriviaScreen"); }));
    pressWithKeys(game, "TriviaScreen/Card/Close");
    EXPECT_TRUE(shows(game.ask("panels"), "WinPopUp"));
    EXPECT_EQ(game.ask("object ScoreList/Score/Value")["text"], "8");
    EXPECT_EQ(game.finish(), 0) << game.errors();
}

}  // namespace

TEST(WindowPlay, TwoPlayersTakeTurnsAndTheGrownUpsCheckStandsBeforeTheShop) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const testsupport::TempFolder dir("two-players");
    WindowGame game(dir, 11);
    ASSERT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "SignInPanel"); })) << game.errors();
    game.ask("press Continue");

    // The check over the menu, with its question and four answers on the card.
    game.ask("press Settings");
    game.ask("press GateOff");
    game.ask("press SettingPanel/Back");
    game.ask("press Shop");
    EXPECT_TRUE(game.askUntil("panels", [](const Json& p) { return !shows(p, "ShopPanel"); }));
    const Json gate = game.ask("gate");
    ASSERT_EQ(gate.value("asking", false), true) << gate.dump();
    const Shot asked = screenshot(game, dir / "gate.png");
    EXPECT_TRUE(near(asked.at(80, 700), kWhite, 6)) << "the card: " << asked.at(80, 700);
    EXPECT_TRUE(near(asked.at(170, 630), kButtonOrange, 6)) << "an answer: " << asked.at(170, 630);
    keepSmallCopy(asked, "gate.png");
    game.ask("gate cancel");

    // Two players: a miss passes the turn to player 2, who then finds a pair.
    Board board = startLevel(game, "TwoPlayers", "Grid4X3");
    ASSERT_EQ(board.pairs.size(), 6u);
    pressTile(game, board.pairs[0][0]);
    pressTile(game, board.pairs[1][0]);
    pressTile(game, board.pairs[0][1]);
    pressTile(game, board.pairs[0][0]);
    game.ask("step 1");
    const Json played = game.ask("board");
    EXPECT_EQ(played["turn"], 2);
    EXPECT_EQ(played["scores"], Json::array({0, 1}));
    EXPECT_EQ(game.ask("object Header/Turn/Player")["text"], "Player 2's turn");
    const Shot turns = screenshot(game, dir / "two-players.png");
    EXPECT_TRUE(near(turns.at(200, 120), kWhite, 12)) << "the turn chip: " << turns.at(200, 120);
    keepSmallCopy(turns, "two-players.png");
    EXPECT_EQ(game.finish(), 0) << game.errors();
}

TEST(WindowPlay, LanguagesShowOnTheMenuTheBoardAndTheWinCard) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    struct Case {
        const char* code;
        const char* play;      // the menu's Play button
        const char* level;     // the board's level chip
        const char* complete;  // the win card's title
    };
    for (const Case& c :
         {Case{"de", "Spielen", "LEVEL", "Level geschafft!"}, Case{"es", "Jugar", "NIVEL", "¡Nivel superado!"}}) {
        const testsupport::TempFolder dir("window");
        WindowGame game(dir, 5);
        ASSERT_TRUE(game.askUntil("panels", [](const Json& p) { return shows(p, "SignInPanel"); })) << game.errors();
        EXPECT_EQ(game.ask("set language " + std::string(c.code))["value"], c.code);
        // The shown sign-in panel changed at once, before any scene was made anew.
        EXPECT_NE(game.ask("object SignInPanel/Continue/Label")["text"], "Just play") << c.code;
        EXPECT_EQ(game.ask("press Continue")["pressed"], "Continue");
        EXPECT_EQ(game.ask("object MenuPanel/Play/Label")["text"], c.play);
        keepSmallCopy(screenshot(game, dir / "menu.png"), std::string("menu-") + c.code + ".png");

        // Level 1 won, then the next level photographed half played and won.
        Board first = startLevel(game, "NoTimeLimit", "Grid3X2");
        EXPECT_EQ(game.ask("object LevelNo/Label")["text"], c.level);
        matchPairs(game, first, 3);
        closeTrivia(game);
        EXPECT_EQ(game.ask("press NextLevel")["pressed"], "NextLevel");
        Board board = boardOf(game);
        ASSERT_EQ(board.pairs.size(), 6u);
        matchPairs(game, board, 3);
        pressTile(game, board.pairs[3][0]);
        game.ask("step 1");
        keepSmallCopy(screenshot(game, dir / "board.png"), std::string("board-") + c.code + ".png");
        for (std::size_t p = 3; p < board.pairs.size(); ++p) {
            if (p > 3) pressTile(game, board.pairs[p][0]);
            pressTile(game, board.pairs[p][1]);
        }
        closeTrivia(game);
        EXPECT_EQ(game.ask("object WinPopUp/Title")["text"], c.complete);
        keepSmallCopy(screenshot(game, dir / "win.png"), std::string("win-") + c.code + ".png");
        EXPECT_EQ(game.finish(), 0) << game.errors();
    }
}
