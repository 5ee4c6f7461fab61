/*
 * Starts the game as a child process joined by pipes and turns its output lines into JSON.
 * runScript writes the commands to a temporary file, reads the output to its end and leaves
 * answers to be matched to commands by position. Conversation keeps both pipes open and trades one
 * line at a time, holding surplus bytes in `pending_`. Both go through the same argument builder,
 * spawn and waitFor.
 */
#include "support/GameProcess.h"

#include "support/TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// The executable path must stay first, because spawn passes element 0 to execv as the program to
// run.
std::vector<std::string> gameArguments(const std::filesystem::path& dataDir, const std::vector<std::string>& extra,
                                       unsigned seed) {
    std::vector<std::string> args{LUMAPIP_EXECUTABLE, "--headless", "--data-dir",
                                  dataDir.string(),   "--seed",     std::to_string(seed)};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Gives the child /dev/null as its input when `toChild` is null. The caller owns the returned pipe
// ends and must wait for the process id.
int spawn(const std::vector<std::string>& args, int* toChild, int* fromChild) {
    int in[2] = {-1, -1};
    int out[2];
    if (toChild && pipe(in) != 0) throw std::runtime_error("pipe failed");
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (toChild) {
            dup2(in[0], STDIN_FILENO);
            // If the child kept this write end, its own input would stay open and it would not see
            // the end when the parent closes.
            close(in[1]);
        } else {
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, STDIN_FILENO);
        }
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        // The pointers borrow from `args`, and execv needs a null pointer after the last one.
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit skips the exit handlers and buffered output copied from
        // the test process; the parent sees status 127.
        _exit(127);
    }
    if (toChild) {
        close(in[0]);
        *toChild = in[1];
    }
    // With this end still open in the parent, reading to the end of the output would block
    // forever.
    close(out[1]);
    *fromChild = out[0];
    return pid;
}

// A death by signal is reported as 128 plus the signal number, so SIGKILL (9) gives 137.
int waitFor(int pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::filesystem::path gameExecutable() { return LUMAPIP_EXECUTABLE; }

// A match must end at a space or the line's end, so "object Menu" does not match "object
// MenuPanel". `nth` counts down over the matches: with 1, the first is passed over and the second
// taken. The null result is static, so the returned reference stays valid.
const nlohmann::ordered_json& ScriptRun::answerTo(std::string_view command, int nth) const {
    static const nlohmann::ordered_json none;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string_view line = commands[i];
        const bool starts =
            line.substr(0, command.size()) == command && (line.size() == command.size() || line[command.size()] == ' ');
        if (!starts || nth-- > 0) continue;
        if (i < answers.size()) return answers[i];
        ADD_FAILURE() << "the command \"" << command << "\" was not answered";
        return none;
    }
    ADD_FAILURE() << "the script has no command \"" << command << "\"";
    return none;
}

ScriptRun runScript(const std::filesystem::path& dataDir, const std::vector<std::string>& lines,
                    const std::vector<std::string>& extraArguments, unsigned seed) {
    // The script lives beside the run, never inside the game's data folder, and goes with it.
    const TempFolder scriptFolder("script");
    const auto script = scriptFolder / "run.script";
    {
        // The inner block closes the file, and so flushes it, before the game starts.
        std::ofstream file(script);
        for (const auto& line : lines) file << line << "\n";
    }
    auto args = gameArguments(dataDir, extraArguments, seed);
    args.push_back("--script");
    args.push_back(script.string());
    int fromGame = -1;
    const int pid = spawn(args, nullptr, &fromGame);
    std::string output;
    char buffer[4096];
    // Output is drained before waiting for the exit: a game blocked on a full pipe would not end,
    // and neither would the wait.
    for (ssize_t n; (n = read(fromGame, buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(fromGame);
    ScriptRun run;
    // The console answers every line but blank ones and comments.
    for (const auto& line : lines) {
        const auto first = line.find_first_not_of(" \t");
        // Leaving out the unanswered lines keeps commands[i] and answers[i] together, and trimming
        // the indent lets answerTo match from the first character.
        if (first != std::string::npos && line[first] != '#') run.commands.push_back(line.substr(first));
    }
    run.exitStatus = waitFor(pid);
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        // Parsing throws on a line that is not JSON; text after the last newline is not parsed.
        run.answers.push_back(nlohmann::ordered_json::parse(output.substr(start, end - start)));
    }
    return run;
}

Conversation::Conversation(const std::filesystem::path& dataDir, const std::vector<std::string>& extraArguments) {
    auto args = gameArguments(dataDir, extraArguments, 1);
    args.push_back("--script");
    args.push_back("-");
    pid_ = spawn(args, &toGame_, &fromGame_);
}

Conversation::~Conversation() {
    // After finish or kill the id is -1 and nothing is left to do; otherwise the child is killed
    // and reaped here.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        finish();
    }
}

nlohmann::ordered_json Conversation::ask(const std::string& command) {
    const std::string line = command + "\n";
    if (write(toGame_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("write failed");
    // One deadline of 20 seconds covers the whole answer, however many reads it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        // Looks at buffered bytes first, since an earlier read may have brought in more than one
        // line.
        if (auto newline = pending_.find('\n'); newline != std::string::npos) {
            auto answer = nlohmann::ordered_json::parse(pending_.substr(0, newline));
            pending_.erase(0, newline + 1);
            return answer;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("no answer to '" + command + "'");
        pollfd fd{fromGame_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fromGame_, buffer, sizeof buffer);
        if (n <= 0) throw std::runtime_error("the game ended before answering '" + command + "'");
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

void Conversation::kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    finish();
}

// Closing the pipes comes before the wait, so a game reading its input sees the end and can leave.
// A second call returns -1, as the id has been cleared.
int Conversation::finish() {
    if (toGame_ >= 0) close(toGame_);
    toGame_ = -1;
    if (fromGame_ >= 0) close(fromGame_);
    fromGame_ = -1;
    const int status = pid_ > 0 ? waitFor(pid_) : -1;
    pid_ = -1;
    return status;
}

}  // namespace testsupport
