// One line typed into the automation console, carried out on the real menu scene with the
// embedded tree; the answer is written as the console writes every answer. The state
// carries over from line to line, as in a session. Lines that would run more than a
// second of frames are skipped (they are slow, not interesting), and so are `screenshot`
// (it writes wherever it is told) and `quit`.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "app/console/Console.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessBackend.h"
#include "platform/Services.h"
#include "platform/ServicesScope.h"
#include "platform/Settings.h"
#include "platform/tree/EmbeddedTreeDatabase.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "scenes/AllScenes.h"

namespace {

struct Session {
    std::filesystem::path folder = fuzz::scratchFolder() / "console";
    engine::Log log;
    engine::HeadlessBackend backend;
    engine::Engine engine{backend, log, {{folder, folder / "Cache", folder / "Assets"}, 1}};
    platform::Settings settings;
    platform::EmbeddedTreeStore store{folder / "PlayerTree.dat", log};
    platform::EmbeddedTreeDatabase tree{store, engine.mainThread(), log};
    platform::ServicesScope services{[this] {
        platform::Services installed;
        installed.settings = &settings;
        installed.tree = &tree;
        return installed;
    }()};
    app::Console console{app::ConsoleContext{engine, &backend}};

    Session() {
        scenes::registerScenes(engine);
        engine.loadSceneNow(scenes::startScene());
        app::addEngineCommands(console);
        app::addGameCommands(console);
        app::addScreenCommands(console);
    }
};

bool skipped(const std::string& line) {
    std::istringstream words(line);
    std::string command, count;
    words >> command >> count;
    if (command == "screenshot" || command == "quit") return true;
    if (command == "frames" || command == "step" || command == "play") {
        // Any number over 60 frames, or a second, or anything that is not a small number.
        return count.size() > 2 || (command == "step" && count.size() > 1);
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Session* session = new Session;  // lives for the whole run, as the game does
    std::string line(fuzz::asText(data, size));
    if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
    if (skipped(line)) return 0;
    if (auto answer = session->console.execute(line)) app::answerText(*answer);
    return 0;
}
