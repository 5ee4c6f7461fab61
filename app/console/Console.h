#pragma once
// The automation console: one command per line, one line of JSON per command. Tests,
// benchmarks and bug reports drive the real game through it. A command is a small
// function next to the state it reads, registered once with its usage line and a
// one-line description; `help` lists them. Each area adds its own (the add*Commands below).

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Geometry.h"

namespace engine {
class Engine;
class GameObject;
class HeadlessBackend;
}  // namespace engine

namespace app {

using Json = nlohmann::ordered_json;

/// Thrown by a command that cannot be carried out; the console prints {"error": what}
/// and any details beside it (for example the candidates of an unclear name).
struct CommandError : std::runtime_error {
    explicit CommandError(const std::string& message, Json extra = Json::object())
        : std::runtime_error(message), details(std::move(extra)) {}
    Json details;
};

/// Thrown by a command called with words that do not fit its usage line; the console
/// answers {"error": "usage: " + that line}.
struct UsageError : std::runtime_error {
    UsageError() : std::runtime_error("the words do not fit the command's usage line") {}
};

/// A rectangle on the screen as the console shows it: {"x","y","w","h"} in the game's screen
/// units (720 x 1280, from the top left), where a press lands on it (a browser test taps it).
Json rectJson(const engine::Rect& rect);

struct ConsoleContext {
    engine::Engine& engine;
    engine::HeadlessBackend* headless = nullptr;  ///< set when running headless
    std::string rawArguments;                     ///< the line after the command word, as typed
    bool quit = false;
};

using Arguments = std::vector<std::string>;
using Command = std::function<Json(ConsoleContext&, const Arguments&)>;

/// One command, as registered: what `help` shows and what runs.
struct ConsoleCommand {
    std::string name;         ///< the command word
    std::string usage;        ///< the word and its arguments, e.g. "play MODE LEVEL"
    std::string description;  ///< one line: what it does and what it answers
    Command run;
};

/// Add to the fields the `object` command reports for an object (for example a level
/// button's lit stars). Reporters run in the order they were added.
using ObjectReporter = std::function<void(const engine::GameObject&, Json&)>;

class Console {
public:
    /// A console that knows only `help`; the add*Commands below bring the rest.
    explicit Console(ConsoleContext context);
    // Its commands hold on to the console (help, object): it stays where it was made.
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    /// Register a command; each name is registered once.
    void add(ConsoleCommand command);
    /// Carry out one line; blank lines and lines starting with '#' give nothing.
    /// Returns the answer, or nothing for a skipped line.
    std::optional<Json> execute(const std::string& line);
    /// Read lines until the end of input or `quit`, answering each at once (flushed).
    /// Returns 0 when no command failed, 1 otherwise.
    int run(std::istream& in, std::ostream& out);
    bool failed() const { return failed_; }
    ConsoleContext& context() { return context_; }

    /// Every command, in the order they were registered.
    const std::vector<ConsoleCommand>& commands() const { return commands_; }
    /// The command of that name, or none.
    const ConsoleCommand* command(const std::string& name) const;

    void addObjectReporter(ObjectReporter reporter);
    const std::vector<ObjectReporter>& objectReporters() const { return objectReporters_; }

private:
    /// An answer slower than this is logged with the frames' waits that made it slow.
    static constexpr double kSlowAnswerSeconds = 1.0;
    void logSlowAnswer(const std::string& line, double took, const std::map<std::string, double>& waitsBefore);
    ConsoleContext context_;
    std::vector<ConsoleCommand> commands_;
    std::vector<ObjectReporter> objectReporters_;
    bool failed_ = false;
};

/// The line an answer is written as, the one way every answer is written: compact JSON in
/// which bytes of text that are not UTF-8 (a name, a preference, a typed line) are replaced
/// by U+FFFD, so that an answer is always valid JSON.
std::string answerText(const Json& answer);

/// Helpers for commands.
inline constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();
/// Throws UsageError unless there are `least` to `most` arguments.
void needArguments(const Arguments& args, std::size_t least, std::size_t most);
/// Throws UsageError unless there are exactly `count` arguments.
inline void needArguments(const Arguments& args, std::size_t count) { needArguments(args, count, count); }
int parseInt(const std::string& text, const char* what);
double parseNumber(const std::string& text, const char* what);
/// "Canvas/SettingPanel/Home": the object's names below the scene root.
std::string pathOf(const engine::GameObject& object);

// Each area's commands.
void addEngineCommands(Console& console);       // EngineCommands.cpp
void addGameCommands(Console& console);         // board, menu, tree, leaderboard, account, settings, player, history
void addBoardCommands(Console& console);        // BoardCommands.cpp
void addMenuCommands(Console& console);         // MenuCommands.cpp
void addTreeCommands(Console& console);         // TreeCommands.cpp
void addLeaderboardCommands(Console& console);  // LeaderboardCommands.cpp
void addAccountCommands(Console& console);      // AccountCommands.cpp
void addScreenCommands(Console& console);       // ScreenCommands.cpp
void addSettingCommands(Console& console);      // SettingCommands.cpp
void addHistoryCommands(Console& console);      // HistoryCommands.cpp
void addPlayerCommands(Console& console);       // PlayerCommands.cpp

}  // namespace app
