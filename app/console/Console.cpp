/*
 * Turns typed lines into calls of registered commands and writes one line of JSON for each answer.
 * The read loop hands every line to execute, which splits it into a name and words, looks the name
 * up and turns exceptions into error answers. Commands share one context with the engine, the raw
 * text after the command word and the quit flag. A single failure is remembered until the end and
 * decides the exit status. The free functions at the end check and parse arguments, reporting bad
 * ones by throwing.
 */
#include "app/console/Console.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <chrono>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace app {

namespace {

Json describe(const ConsoleCommand& command) {
    return Json{{"name", command.name}, {"usage", command.usage}, {"description", command.description}};
}

}  // namespace

Console::Console(ConsoleContext context) : context_(std::move(context)) {
    // Registered first, so it heads the list; the list is read when help runs, so commands added
    // later appear too.
    add({"help", "help [NAME]", "every command with its usage and description, or that one command's",
         [this](ConsoleContext&, const Arguments& args) {
             needArguments(args, 0, 1);
             if (args.empty()) {
                 Json all = Json::array();
                 for (const auto& command : commands_) all.push_back(describe(command));
                 return Json{{"commands", all}};
             }
             const ConsoleCommand* found = command(args[0]);
             if (!found) throw CommandError("unknown command '" + args[0] + "'");
             return describe(*found);
         }});
}

// The parameter hides the lookup method, hence this->command. Growing the vector can move its
// elements and so end pointers from command(); a command must not add others while it runs, as
// execute still uses its own pointer.
void Console::add(ConsoleCommand command) {
    assert(!this->command(command.name) && "a console command is registered once: pick another name");
    assert(command.usage.rfind(command.name, 0) == 0 && "a usage line starts with its command word");
    commands_.push_back(std::move(command));
}

const ConsoleCommand* Console::command(const std::string& name) const {
    const auto it = std::find_if(commands_.begin(), commands_.end(), [&](const auto& c) { return c.name == name; });
    return it == commands_.end() ? nullptr : &*it;
}

void Console::addObjectReporter(ObjectReporter reporter) { objectReporters_.push_back(std::move(reporter)); }

std::optional<Json> Console::execute(const std::string& line) {
    std::istringstream words(line);
    std::string name;
    if (!(words >> name) || name[0] == '#') return std::nullopt;
    Arguments args;
    for (std::string word; words >> word;) args.push_back(word);
    // Only blanks can stand before the name, so find hits the command word itself. For "  tile 5"
    // it gives 2, the word ends at 6, and the text from 7 on is "5".
    const auto restStart = line.find_first_not_of(" \t", line.find(name) + name.size());
    context_.rawArguments = restStart == std::string::npos ? std::string() : line.substr(restStart);
    while (!context_.rawArguments.empty() &&
           (context_.rawArguments.back() == '\r' || context_.rawArguments.back() == ' '))
        context_.rawArguments.pop_back();

    const ConsoleCommand* found = command(name);
    if (!found) {
        failed_ = true;
        return Json{{"error", "unknown command '" + name + "'"}};
    }
    // UsageError and CommandError derive from std::exception and must be caught before it, or the
    // usage line and the details would be lost. Other standard exceptions become answers too, so
    // the next line still runs.
    try {
        return found->run(context_, args);
    } catch (const UsageError&) {
        failed_ = true;
        return Json{{"error", "usage: " + found->usage}};
    } catch (const CommandError& e) {
        failed_ = true;
        Json answer{{"error", e.what()}};
        for (const auto& [key, value] : e.details.items()) answer[key] = value;
        return answer;
    } catch (const std::exception& e) {
        failed_ = true;
        return Json{{"error", name + " failed: " + e.what()}};
    }
}

int Console::run(std::istream& in, std::ostream& out) {
    for (std::string line; !context_.quit && std::getline(in, line);) {
        const auto began = std::chrono::steady_clock::now();
        const auto waitsBefore = context_.engine.serviceWaits();
        // The flush lets a program that waits for this answer read it before it sends its next
        // line.
        if (auto answer = execute(line)) out << answerText(*answer) << '\n' << std::flush;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (took > kSlowAnswerSeconds) logSlowAnswer(line, took, waitsBefore);
    }
    return failed_ ? 1 : 0;
}

void Console::logSlowAnswer(const std::string& line, double took, const std::map<std::string, double>& waitsBefore) {
    // Where the time went: the frames' waits for each service during the command; the rest
    // is the frames' own work.
    std::string waits;
    for (const auto& [name, seconds] : context_.engine.serviceWaits()) {
        const auto before = waitsBefore.find(name);
        // Waits are running totals, so the command's share is the difference: 1.20 before and 3.70
        // after give 2.50 s. A service first seen now counts from 0.
        const double during = seconds - (before == waitsBefore.end() ? 0.0 : before->second);
        if (during >= 0.01) waits += fmt::format("{}{} {:.2f} s", waits.empty() ? "" : ", ", name, during);
    }
    context_.engine.log().info("console: {} took {:.2f} s; frames waited for {}", engine::quote(line), took,
                               waits.empty() ? std::string("nothing") : waits);
}

Json rectJson(const engine::Rect& rect) { return Json{{"x", rect.x}, {"y", rect.y}, {"w", rect.w}, {"h", rect.h}}; }

// The library's default would throw on bytes that are not UTF-8, and run calls this outside
// execute's handlers.
std::string answerText(const Json& answer) { return answer.dump(-1, ' ', false, Json::error_handler_t::replace); }

void needArguments(const Arguments& args, std::size_t least, std::size_t most) {
    if (args.size() < least || args.size() > most) throw UsageError();
}

int parseInt(const std::string& text, const char* what) {
    int value = 0;
    // Parsing stops at the first character that does not fit, so 12x needs the end check; an empty
    // word or a number too large for int sets error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw CommandError(std::string(what) + " must be a whole number, not '" + text + "'");
    }
    return value;
}

double parseNumber(const std::string& text, const char* what) {
    std::istringstream in(text);
    double value = 0;
    // Reading up to the last character sets eof; 1.5s leaves the s unread and is refused.
    if (!(in >> value) || !in.eof()) throw CommandError(std::string(what) + " must be a number, not '" + text + "'");
    return value;
}

std::string pathOf(const engine::GameObject& object) {
    std::string path = object.name();
    for (const engine::GameObject* at = object.parent(); at && at->parent(); at = at->parent()) {
        path = at->name() + "/" + path;
    }
    return path;
}

}  // namespace app
