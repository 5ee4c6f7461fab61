#pragma once
// Runs the real lumapip executable with a console script, or as a conversation over
// pipes, the way automation and bug reports drive the game.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

struct ScriptRun {
    std::vector<std::string> commands;            ///< the script's commands (not its comments or blanks)
    std::vector<nlohmann::ordered_json> answers;  ///< one per command, in order, up to a quit
    int exitStatus = -1;

    /// The answer to the `nth` command (from 0) that starts with the words `command`
    /// ("globals", "object MenuPanel"); a test failure and null when the run has none.
    const nlohmann::ordered_json& answerTo(std::string_view command, int nth = 0) const;
};

/// Run `lumapip --headless --data-dir DIR --seed SEED [extra...] --script FILE` with the
/// given lines as FILE; every stdout line must be JSON.
ScriptRun runScript(const std::filesystem::path& dataDir, const std::vector<std::string>& lines,
                    const std::vector<std::string>& extraArguments = {}, unsigned seed = 1);

/// A running game whose console reads our lines and answers one JSON line each.
class Conversation {
public:
    Conversation(const std::filesystem::path& dataDir, const std::vector<std::string>& extraArguments = {});
    ~Conversation();
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    /// Send one command and wait (up to a few seconds) for its answer.
    nlohmann::ordered_json ask(const std::string& command);
    /// Close the game's input and wait for it to end; its exit status.
    int finish();
    /// End the game with SIGKILL at once, as a crash or the system would.
    void kill();
    /// The game's process id (to read its /proc entry).
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int toGame_ = -1;
    int fromGame_ = -1;
    std::string pending_;
};

/// The lumapip executable the tests run.
std::filesystem::path gameExecutable();

}  // namespace testsupport
