#pragma once
// The automation console: one command per line, one line of JSON per command. Tests,
// benchmarks and bug reports drive the real game through it. A command is a small
// function next to the state it reads; each area adds its own (see add*Commands).

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

struct ConsoleContext {
    engine::Engine& engine;
    engine::HeadlessBackend* headless = nullptr;  ///< set when running headless
    std::string rawArguments;                     ///< the line after the command word, as typed
    bool quit = false;
};

using Arguments = std::vector<std::string>;
using Command = std::function<Json(ConsoleContext&, const Arguments&)>;

class Console {
public:
    explicit Console(ConsoleContext context);

    /// Register a command; `usage` is shown in the error for a wrong call.
    void add(std::string name, std::string usage, Command command);
    /// Carry out one line; blank lines and lines starting with '#' give nothing.
    /// Returns the answer, or nothing for a skipped line.
    std::optional<Json> execute(const std::string& line);
    /// Read lines until the end of input or `quit`, answering each at once (flushed).
    /// Returns 0 when no command failed, 1 otherwise.
    int run(std::istream& in, std::ostream& out);
    bool failed() const { return failed_; }
    ConsoleContext& context() { return context_; }

private:
    struct Entry {
        std::string usage;
        Command command;
    };
    ConsoleContext context_;
    std::map<std::string, Entry> commands_;
    bool failed_ = false;
};

/// The line an answer is written as, the one way every answer is written: compact JSON in
/// which bytes of text that are not UTF-8 (a name, a preference, a typed line) are replaced
/// by U+FFFD, so that an answer is always valid JSON.
std::string answerText(const Json& answer);

/// Helpers for commands.
int parseInt(const std::string& text, const char* what);
double parseNumber(const std::string& text, const char* what);
/// Add to the fields the `object` command reports for an object (for example a level
/// button's lit stars). Reporters run in the order they were added.
using ObjectReporter = std::function<void(const engine::GameObject&, Json&)>;
void addObjectReporter(ObjectReporter reporter);

// Each area's commands.
void addEngineCommands(Console& console);  // frames, step, press, pause, resume, scene, object, prefs, log, quit
void addGameCommands(Console& console);    // the game's own state: board, records, globals, ...
void addScreenCommands(Console& console);  // screenshot, key, type

}  // namespace app
