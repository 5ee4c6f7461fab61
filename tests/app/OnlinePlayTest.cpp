// Games on different data folders, as on different devices, pointed at one real server
// through serverUrl: they meet on the leaderboard, a player finds their progress on a new
// device, a win made while the server is away reaches it later, and no token leaks into a
// log line or any file but its own.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/tree/TreeHttp.h"
#include "support/BoardMoves.h"
#include "support/FaultProxy.h"
#include "support/GameProcess.h"
#include "support/TempFolder.h"

#ifdef LUMAPIP_SERVER_EXECUTABLE
#include "support/server/PostgresCluster.h"
#include "support/server/ServerProcess.h"
#endif

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testsupport::Conversation;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class OnlinePlay : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef LUMAPIP_SERVER_EXECUTABLE
        // The server's file store serves the shipped pictures, as a deployment's would.
        const fs::path pictures = root / "storage" / "lumapip-pictures" / "Images";
        fs::create_directories(pictures);
        for (const auto& entry : fs::directory_iterator(fs::path(LUMAPIP_BINARY_DIR) / "StreamingAssets" / "Images"))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), pictures / entry.path().filename());
        database = testsupport::PostgresCluster::shared().freshDatabase();
        serveWith({});
#else
        GTEST_SKIP() << "built without the server";
#endif
    }

#ifdef LUMAPIP_SERVER_EXECUTABLE
    // (Re)starts the test's server on its database with these options beside the usual ones,
    // and points the games started from now on at it.
    void serveWith(const std::vector<std::string>& more) {
        if (server) server->stop();
        std::vector<std::string> options{"--dev-identity-provider",
                                         "--storage-root",
                                         (root / "storage").string(),
                                         "--keys",
                                         (root / "keys").string(),
                                         "--rules",
                                         (fs::path(LUMAPIP_SOURCE_DIR) / "server" / "rules.json").string()};
        options.insert(options.end(), more.begin(), more.end());
        server = std::make_unique<testsupport::ServerProcess>(LUMAPIP_SERVER_EXECUTABLE, database, options);
        ASSERT_TRUE(server->start()) << "the test's server did not start";
        std::ofstream(settingsFile) << Json{{ "serverUrl", server->base() }}.dump();
    }

    // A fault proxy in front of the test's server, and the games started from now on pointed at it.
    std::unique_ptr<testsupport::FaultProxy> reachThroughAProxy() {
        const std::string base = server->base();
        auto proxy = std::make_unique<testsupport::FaultProxy>(
            static_cast<unsigned short>(std::stoi(base.substr(base.rfind(':') + 1))));
        std::ofstream(settingsFile) << Json{{ "serverUrl", proxy->base() }}.dump();
        return proxy;
    }
#endif

    fs::path device(const std::string& name) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        devices.push_back(folder);
        return folder;
    }
    std::unique_ptr<Conversation> start(const fs::path& folder, std::vector<std::string> more = {}) {
        more.insert(more.begin(), {"--settings", settingsFile.string()});
        return std::make_unique<Conversation>(folder, std::move(more));
    }

    static bool shown(Conversation& game, const std::string& panel) {
        const Json panels = game.ask("panels");
        return panels.contains(panel) && panels[panel].get<bool>();
    }

    // A tenth of a second of the game's time and of the clock's: the reconnecting waits are
    // real time.
    static void settle(Conversation& game) {
        game.ask("step 0.1");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // From the loading screen to the menu, signed in with Google as NAME (a new device asks
    // on the sign-in panel; a known one is signed in already). The player's id.
    static std::string signIn(Conversation& game, const std::string& name, const std::string& email) {
        for (int i = 0; i < 120 && !shown(game, "SignInPanel") && !shown(game, "MenuPanel"); ++i) game.ask("frames 10");
        if (shown(game, "SignInPanel")) {
            EXPECT_EQ(game.ask("signin google " + name + " " + email)["answer"], "account");
            EXPECT_EQ(game.ask("press GoogleSignIn")["pressed"], "GoogleSignIn");
        }
        for (int i = 0; i < 100 && game.ask("globals")["id"].get<std::string>().empty(); ++i) game.ask("frames 6");
        game.ask("frames 30");
        return game.ask("globals")["id"].get<std::string>();
    }

    // Wins that level of NoTimeLimit pressing every pair at once, and goes back to the menu;
    // the score of the board.
    static int win(Conversation& game, int level) {
        EXPECT_EQ(game.ask("play NoTimeLimit " + std::to_string(level))["scene"], "GameScene");
        testsupport::winBoard(game);
        const int score = game.ask("globals")["levelScore"].get<int>();
        game.ask("press Close");
        game.ask("press Home");
        game.ask("frames 30");
        return score;
    }

    // The leaderboard panel's answer once it has had time to hear from the server.
    static Json leaderboard(Conversation& game) {
        game.ask("press Leaderboard");
        game.ask("step 1");
        for (int i = 0; i < 5; ++i) settle(game);
        const Json rows = game.ask("leaderboard");
        game.ask("press LeaderBoardPanel/Home");
        return rows;
    }

    // What the server itself holds at PATH, read as Ada (the rules show a player's record to
    // that player alone).
    // The reader signs in once (the server limits sign-ins per account), and again when its
    // ID token has expired.
    Json onTheServer(const std::string& path) {
        platform::TreeHttpAnswer answer;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (readerToken.empty()) {
                const platform::TreeHttp anonymous(server->base(), {});
                const std::string account = R"({"name": "Ada", "email": "ada@example.org"})";
                const Json issued = Json::parse(anonymous.request("POST", "/dev-idp/google/token", &account).body);
                const std::string exchange = Json{{"provider", "google"}, {"token", issued["token"]}}.dump();
                const Json session =
                    Json::parse(anonymous.request("POST", "/auth/v1/signIn", &exchange).body, nullptr, false);
                EXPECT_TRUE(session.contains("idToken")) << session.dump();
                if (session.contains("idToken")) readerToken = session["idToken"];
            }
            const platform::TreeHttp reader(server->base(), [this] { return readerToken; });
            answer = reader.request("GET", "/" + path + ".json");
            if (answer.status != 401) break;
            readerToken.clear();
        }
        EXPECT_EQ(answer.status, 200) << answer.body;
        return Json::parse(answer.body, nullptr, false);
    }

    // Asks the server until PATH holds a Score of at least `score` (the outbox sends on its
    // own thread, and the records a sign-in makes hold 0).
    Json awaitOnTheServer(Conversation& game, const std::string& path, int score = 1) {
        Json value;
        for (int i = 0; i < 150; ++i) {
            value = onTheServer(path);
            if (value.is_object() && value["Score"].is_number() && value["Score"].get<int>() >= score) break;
            settle(game);
        }
        return value;
    }

    // Every token of the session files, and every device's sign-in key, appears in no log line
    // and in no other file of any device; the session files are their owner's alone.
    void expectNoTokenOutsideItsFile() {
        std::vector<std::string> secrets;
        for (const fs::path& folder : devices) {
            const fs::path file = folder / "auth-session.json";
            if (!fs::exists(file)) continue;
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
            const Json session = Json::parse(contentOf(file));
            secrets.push_back(session["idToken"]);
            secrets.push_back(session["refreshToken"]);
        }
        ASSERT_FALSE(secrets.empty());
        std::vector<std::string> keys;
        for (const fs::path& folder : devices) {
            std::string key = contentOf(folder / "signin.key");
            while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
            if (key.size() >= 16) keys.push_back(key);
        }
        for (const fs::path& folder : devices) {
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                const fs::path name = entry.path().filename();
                if (!entry.is_regular_file() || name == "auth-session.json" || name == "signin.key") continue;
                const std::string text = contentOf(entry.path());
                for (const std::string& secret : secrets) {
                    // A token is three base64url parts; its signature part alone is secret too.
                    const std::string signature = secret.substr(secret.find_last_of('.') + 1);
                    EXPECT_EQ(text.find(signature), std::string::npos) << entry.path();
                }
                for (const std::string& key : keys) EXPECT_EQ(text.find(key), std::string::npos) << entry.path();
            }
        }
    }

    testsupport::TempFolder root{"online"};
    fs::path settingsFile = root / "settings.json";
    std::vector<fs::path> devices;
    std::string readerToken;  // Ada's, for onTheServer
#ifdef LUMAPIP_SERVER_EXECUTABLE
    std::string database;
    std::unique_ptr<testsupport::ServerProcess> server;
#endif
};

#ifdef LUMAPIP_SERVER_EXECUTABLE

TEST_F(OnlinePlay, TwoDevicesShareTheLeaderboardAndAThirdFindsThePlayersProgress) {
    const fs::path adaDevice = device("ada"), bobDevice = device("bob"), adaSecondDevice = device("ada-again");
    auto ada = start(adaDevice);
    auto bob = start(bobDevice);
    const std::string adaId = signIn(*ada, "Ada", "ada@example.org");
    const std::string bobId = signIn(*bob, "Bob", "bob@example.org");
    ASSERT_FALSE(adaId.empty());
    ASSERT_FALSE(bobId.empty());
    EXPECT_NE(adaId, bobId);

    const int adaScore = win(*ada, 1);
    int bobScore = win(*bob, 1);
    bobScore = std::max(bobScore, win(*bob, 2));
    ASSERT_GT(adaScore, 0);
    awaitOnTheServer(*ada, "LeaderBoard/NoTimeLimitMode/" + adaId);
    awaitOnTheServer(*bob, "LeaderBoard/NoTimeLimitMode/" + bobId);

    for (Conversation* game : {ada.get(), bob.get()}) {
        const Json board = leaderboard(*game);
        EXPECT_FALSE(board["offline"].get<bool>());
        ASSERT_EQ(board["rows"].size(), 2u) << board.dump();
        std::vector<std::string> names;
        for (const auto& row : board["rows"]) names.push_back(row["name"]);
        EXPECT_EQ(names, bobScore >= adaScore ? std::vector<std::string>({"Bob", "Ada"})
                                              : std::vector<std::string>({"Ada", "Bob"}))
            << board.dump();
        EXPECT_GE(std::stoi(board["rows"][0]["score"].get<std::string>()),
                  std::stoi(board["rows"][1]["score"].get<std::string>()));
        int own = 0;
        for (const auto& row : board["rows"]) own += row["own"].get<bool>() ? 1 : 0;
        EXPECT_EQ(own, 1) << "each device marks its own player's row";
    }
    ada->ask("quit");
    ada->finish();

    // Ada on a new device: the same player, with the level she won unlocked and its stars lit.
    auto again = start(adaSecondDevice);
    EXPECT_EQ(signIn(*again, "Ada", "ada@example.org"), adaId);
    again->ask("step 2");
    again->ask("press Play");
    again->ask("press NoTimeLimit");
    again->ask("step 1.5");
    EXPECT_GT(again->ask("object Mode1LevelSelection/Levels/Grid3X2")["stars"].get<int>(), 0);
    EXPECT_EQ(again->ask("object Mode1LevelSelection/Levels/Grid4X3")["pressable"], true);
    again->ask("quit");
    again->finish();
    bob->ask("quit");
    bob->finish();

    expectNoTokenOutsideItsFile();
}

TEST_F(OnlinePlay, WinsMadeWhileTheServerIsDownReachItOnceAfterAKillOfTheGameAndARestartOfBoth) {
    const fs::path folder = device("ada");
    const std::vector<std::string> day = {"--date", "2026-12-25"};
    std::string id;
    int score = 0;
    {
        auto game = start(folder, day);
        id = signIn(*game, "Ada", "ada@example.org");
        ASSERT_FALSE(id.empty());
        server->stop();
        score = win(*game, 1);
        ASSERT_GT(score, 0);
        // The day's board too: its entry waits in the outbox like every write.
        EXPECT_EQ(game->ask("daily NoTimeLimit")["scene"], "GameScene");
        testsupport::winBoard(*game);
        game->ask("step 1");
        game->kill();
    }
    // The kept sign-in lends its token to the writes that wait: no new sign-in is needed.
    auto game = start(folder, day);
    game->ask("step 1");
    ASSERT_TRUE(server->start());
    const Json entry = awaitOnTheServer(*game, "LeaderBoard/NoTimeLimitMode/" + id, score);
    EXPECT_EQ(entry["Score"], score);
    Json daily;
    for (int i = 0; i < 100 && !daily.is_object(); ++i) {
        daily = onTheServer("Daily/2026-12-25/NoTimeLimit/" + id);
        if (!daily.is_object()) settle(*game);
    }
    ASSERT_TRUE(daily.is_object()) << "the day's win never reached the server";
    EXPECT_GT(daily["score"].get<int>(), 0);
    EXPECT_GT(daily["moves"].get<int>(), 0);
    EXPECT_EQ(daily["name"], "Ada");
    // The level follows the score in a write of its own.
    Json record;
    for (int i = 0; i < 100 && record["Level"] != 1; ++i) {
        settle(*game);
        record = onTheServer("Player/" + id + "/NoTimeLimitMode");
    }
    EXPECT_EQ(record["Level"], 1);
    game->ask("quit");
    game->finish();
}

TEST_F(OnlinePlay, AServerThatStopsAnsweringLeavesTheConsoleAtItsPaceAndTheWinArrivesOnceItAnswers) {
    // The game reaches the server through a proxy that will swallow every answer: requests
    // arrive, nothing comes back, and no connection ends.
    const auto proxy = reachThroughAProxy();
    const fs::path folder = device("ada");
    auto game = start(folder);
    const std::string id = signIn(*game, "Ada", "ada@example.org");
    ASSERT_FALSE(id.empty());
    proxy->setFault(testsupport::FaultProxy::Fault::DropAnswers);

    double slowest = 0;
    auto timed = [&](const std::string& command) {
        const auto began = std::chrono::steady_clock::now();
        const Json answer = game->ask(command);
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        return answer;
    };
    const int score = win(*game, 1);
    for (const char* command : {"step 1", "panels", "press Leaderboard", "step 2", "leaderboard",
                                "press LeaderBoardPanel/Home", "play NoTimeLimit 2", "step 1", "globals"})
        timed(command);
    std::printf("the slowest console answer with no server answers: %.3f s\n", slowest);
    EXPECT_LT(slowest, 3.0) << "a frame waited for the network";

    proxy->setFault(testsupport::FaultProxy::Fault::None);
    proxy->cutAll();
    const Json entry = awaitOnTheServer(*game, "LeaderBoard/NoTimeLimitMode/" + id, score);
    EXPECT_EQ(entry["Score"], score);
    Json record;
    for (int i = 0; i < 100 && record["StarStatus"] != "1|||||||||"; ++i) {
        settle(*game);
        record = onTheServer("Player/" + id + "/NoTimeLimitMode");
    }
    EXPECT_EQ(record["StarStatus"], "1|||||||||");
    EXPECT_EQ(record["Level"], 1);
    game->ask("quit");
    game->finish();
}

TEST_F(OnlinePlay, NinetySecondsOfLostAnswersWhileTheIdTokenExpiresKeepThePlayerSignedInAndEveryWinArrives) {
    // ID tokens of 70 s: the game renews its token 10 s after it was issued, while the proxy
    // swallows every answer (the requests arrive), and the token expires during the loss. Each
    // try waits for its answer 15 s, then 5 s more: the spent refresh token is shown again
    // several times, longer after its spend than the server's grace of 60 s.
    serveWith({"--id-token-lifetime", "70"});
    const auto proxy = reachThroughAProxy();
    const fs::path folder = device("ada");
    auto game = start(folder);
    const std::string id = signIn(*game, "Ada", "ada@example.org");
    ASSERT_FALSE(id.empty());
    const auto signedIn = std::chrono::steady_clock::now();
    const std::string refreshBefore = Json::parse(contentOf(folder / "auth-session.json"))["refreshToken"];

    proxy->setFault(testsupport::FaultProxy::Fault::DropAnswers);
    const auto lossEnds = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    const auto until = [&](std::chrono::steady_clock::time_point when) {
        while (std::chrono::steady_clock::now() < when) settle(*game);
    };
    const int first = win(*game, 1);  // while the token is good
    until(signedIn + std::chrono::seconds(75));
    const int second = win(*game, 2);  // once it has expired
    until(lossEnds);
    EXPECT_EQ(game->ask("globals")["id"], id) << "the loss signed the player out";

    proxy->setFault(testsupport::FaultProxy::Fault::None);
    proxy->cutAll();
    Json record;
    for (int i = 0; i < 300 && record["StarStatus"] != "11||||||||"; ++i) {
        settle(*game);
        record = onTheServer("Player/" + id + "/NoTimeLimitMode");
    }
    EXPECT_EQ(record["StarStatus"], "11||||||||");
    EXPECT_EQ(record["Level"], 2);
    EXPECT_TRUE(record["Score"] == first || record["Score"] == second) << record.dump();
    const Json entry = onTheServer("LeaderBoard/NoTimeLimitMode/" + id);
    EXPECT_EQ(entry["Level"], record["Level"]);
    EXPECT_EQ(entry["Score"], record["Score"]);

    // Still the same player, on a renewed session: a renewal was tried while answers were
    // lost, and none was refused.
    EXPECT_EQ(game->ask("globals")["id"], id);
    const std::string log = contentOf(folder / "lumapip.log");
    EXPECT_NE(log.find("could not renew the sign-in"), std::string::npos);
    EXPECT_EQ(log.find("would not renew"), std::string::npos);
    EXPECT_NE(Json::parse(contentOf(folder / "auth-session.json"))["refreshToken"], refreshBefore);
    game->ask("quit");
    EXPECT_EQ(game->finish(), 0);
}

TEST_F(OnlinePlay, TwoDevicesOfOnePlayerJoinTheirWinsAcrossACut) {
    // Ada's tablet reaches the server through a proxy that cuts it off; her phone does not.
    const fs::path phoneSettings = settingsFile;
    auto phone = start(device("phone"));
    settingsFile = root / "tablet-settings.json";
    const auto proxy = reachThroughAProxy();
    auto tablet = start(device("tablet"));
    const std::string id = signIn(*phone, "Ada", "ada@example.org");
    ASSERT_EQ(signIn(*tablet, "Ada", "ada@example.org"), id);

    proxy->setFault(testsupport::FaultProxy::Fault::Drop);
    proxy->cutAll(/*reset=*/true);
    ASSERT_GT(win(*tablet, 2), 0);
    for (int level : {1, 2, 3}) ASSERT_GT(win(*phone, level), 0);
    // The cut heals; the connections it left hanging end, as a real network's time out.
    proxy->setFault(testsupport::FaultProxy::Fault::None);
    proxy->cutAll();

    Json record;
    for (int i = 0; i < 150 && record["StarStatus"] != "111|||||||"; ++i) {
        settle(*tablet);
        record = onTheServer("Player/" + id + "/NoTimeLimitMode");
    }
    EXPECT_EQ(record["Level"], 3);
    EXPECT_EQ(record["StarStatus"], "111|||||||");
    const Json entry = onTheServer("LeaderBoard/NoTimeLimitMode/" + id);
    EXPECT_EQ(entry["Level"], record["Level"]);
    EXPECT_EQ(entry["Score"], record["Score"]);

    // Both devices show levels 1 to 3 won and the fourth open, once each has heard from the
    // server (frames do not wait for its answers).
    for (Conversation* game : {phone.get(), tablet.get()}) {
        Json seen;
        for (int i = 0; i < 100 && seen["StarStatus"] != "111|||||||"; ++i) {
            settle(*game);
            seen = game->ask("tree Player/" + id + "/NoTimeLimitMode");
        }
        game->ask("press Play");
        game->ask("press NoTimeLimit");
        game->ask("step 1.5");
        // The panel applies the record once its load is answered, a few frames later on a
        // device whose link was cut.
        const std::string third = "object Mode1LevelSelection/Levels/Grid4X4";
        for (int i = 0; i < 50 && game->ask(third)["stars"].get<int>() == 0; ++i) settle(*game);
        for (const char* won : {"Grid3X2", "Grid4X3", "Grid4X4"})
            EXPECT_GT(game->ask(std::string("object Mode1LevelSelection/Levels/") + won)["stars"].get<int>(), 0) << won;
        EXPECT_EQ(game->ask("object Mode1LevelSelection/Levels/Grid5X4")["pressable"], true);
        game->ask("quit");
        game->finish();
    }
    settingsFile = phoneSettings;
}

TEST_F(OnlinePlay, ASignInOnALaterStartWithTheServerDownKeepsThePlayerAndTheirWinReachesItLater) {
    const fs::path folder = device("ada");
    std::string id;
    {
        auto game = start(folder);
        id = signIn(*game, "Ada", "ada@example.org");
        ASSERT_FALSE(id.empty());
        game->ask("quit");
        EXPECT_EQ(game->finish(), 0);
    }
    server->stop();
    auto game = start(folder);
    EXPECT_EQ(signIn(*game, "Ada", "ada@example.org"), id) << "signed in as the kept session says";
    const Json globals = game->ask("globals");
    EXPECT_EQ(globals["logedInUserid"], "ada@example.org");
    EXPECT_EQ(globals["logedInUsername"], "Ada");
    const int score = win(*game, 1);
    ASSERT_GT(score, 0);

    ASSERT_TRUE(server->start());
    EXPECT_EQ(awaitOnTheServer(*game, "LeaderBoard/NoTimeLimitMode/" + id, score)["Score"], score);
    // The records the offline sign-in could not read are loaded once the server answers.
    Json records;
    for (int i = 0; i < 50 && (records = game->ask("globals")["UserDataRef"]).empty(); ++i) settle(*game);
    EXPECT_EQ(records.size(), 3u);
    game->ask("quit");
    EXPECT_EQ(game->finish(), 0);
    expectNoTokenOutsideItsFile();
}

TEST_F(OnlinePlay, ABetterWinOfTheDaysBoardReplacesThePlayersEntryOnTheServerAndAWorseOneDoesNot) {
    Conversation game(device("ada"), {"--settings", settingsFile.string(), "--date", "2026-12-25"});
    const std::string id = signIn(game, "Ada", "ada@example.org");
    ASSERT_FALSE(id.empty());
    const std::string place = "Daily/2026-12-25/NoTimeLimit/" + id;
    // The server's entry once it holds what the game's own tree holds after the win.
    const auto entryAfter = [&](bool afterAMiss) {
        EXPECT_EQ(game.ask("daily NoTimeLimit")["scene"], "GameScene");
        if (afterAMiss) {
            testsupport::winAfterAMiss(game);
        } else {
            testsupport::winBoard(game);
        }
        const Json held = game.ask("tree " + place);
        Json entry;
        for (int i = 0; i < 150 && entry != held; ++i) {
            entry = onTheServer(place);
            if (entry != held) settle(game);
        }
        game.ask("press Close");
        game.ask("press Home");
        game.ask("frames 30");
        return entry;
    };
    const Json first = entryAfter(true);
    ASSERT_TRUE(first.contains("moves")) << first.dump();
    const Json better = entryAfter(false);
    EXPECT_EQ(better["score"], first["score"]);
    EXPECT_LT(better["moves"], first["moves"]) << "fewer presses replace the entry";
    EXPECT_EQ(entryAfter(true), better) << "more presses leave it";
    game.ask("quit");
    EXPECT_EQ(game.finish(), 0);
}

TEST_F(OnlinePlay, AKilledServerLeavesTheGamePlayingOfflineUntilAServerIsBack) {
    const fs::path folder = device("ada");
    auto game = start(folder);
    const std::string id = signIn(*game, "Ada", "ada@example.org");
    ASSERT_FALSE(id.empty());
    const int first = win(*game, 1);
    awaitOnTheServer(*game, "LeaderBoard/NoTimeLimitMode/" + id);

    // The server dies while the leaderboard is open: it says so over the last rows it had.
    game->ask("press Leaderboard");
    game->ask("step 1");
    for (int i = 0; i < 50 && game->ask("leaderboard")["rows"].empty(); ++i) settle(*game);
    ASSERT_EQ(game->ask("leaderboard")["rows"].size(), 1u);
    server->kill();
    Json offline;
    for (int i = 0; i < 50 && !(offline = game->ask("leaderboard"))["offline"].get<bool>(); ++i) settle(*game);
    EXPECT_TRUE(offline["offline"].get<bool>());
    EXPECT_EQ(offline["rows"].size(), 1u) << "the last rows it had";
    game->ask("press LeaderBoardPanel/Home");
    // Closed and opened again, still offline: the same rows, and the note.
    const Json reopened = leaderboard(*game);
    EXPECT_TRUE(reopened["offline"].get<bool>());
    EXPECT_EQ(reopened["rows"], offline["rows"]);

    // The game plays on, and the menu it comes back to shows them too.
    const int second = win(*game, 2);
    ASSERT_GT(second, 0);
    const Json afterABoard = leaderboard(*game);
    EXPECT_TRUE(afterABoard["offline"].get<bool>());
    EXPECT_EQ(afterABoard["rows"], offline["rows"]);

    // Another server on the same database takes over.
    ASSERT_TRUE(server->start());
    Json entry;
    for (int i = 0; i < 150; ++i) {
        entry = onTheServer("Player/" + id + "/NoTimeLimitMode");
        if (entry.is_object() && entry["Level"] == 2) break;
        settle(*game);
    }
    EXPECT_EQ(entry["Level"], 2);
    EXPECT_GE(onTheServer("LeaderBoard/NoTimeLimitMode/" + id)["Score"].get<int>(), std::max(first, second));
    game->ask("step 1");
    EXPECT_FALSE(leaderboard(*game)["offline"].get<bool>());
    game->ask("quit");
    EXPECT_EQ(game->finish(), 0);
    expectNoTokenOutsideItsFile();
}

#endif

}  // namespace
