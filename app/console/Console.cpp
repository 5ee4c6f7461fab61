#include "app/console/Console.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>

namespace app {

Console::Console(ConsoleContext context) : context_(std::move(context)) {}

void Console::add(std::string name, std::string usage, Command command) {
    commands_[std::move(name)] = Entry{std::move(usage), std::move(command)};
}

std::optional<Json> Console::execute(const std::string& line) {
    std::istringstream words(line);
    std::string name;
    if (!(words >> name) || name[0] == '#') return std::nullopt;
    Arguments args;
    for (std::string word; words >> word;) args.push_back(word);
    const auto restStart = line.find_first_not_of(" \t", line.find(name) + name.size());
    context_.rawArguments = restStart == std::string::npos ? std::string() : line.substr(restStart);
    while (!context_.rawArguments.empty() &&
           (context_.rawArguments.back() == '\r' || context_.rawArguments.back() == ' '))
        context_.rawArguments.pop_back();

    auto it = commands_.find(name);
    if (it == commands_.end()) {
        failed_ = true;
        return Json{{"error", "unknown command '" + name + "'"}};
    }
    try {
        return it->second.command(context_, args);
    } catch (const CommandError& e) {
        failed_ = true;
        std::string message = e.what();
        if (message.empty()) message = "usage: " + it->second.usage;
        Json answer{{"error", message}};
        for (const auto& [key, value] : e.details.items()) answer[key] = value;
        return answer;
    } catch (const std::exception& e) {
        failed_ = true;
        return Json{{"error", name + " failed: " + e.what()}};
    }
}

int Console::run(std::istream& in, std::ostream& out) {
    for (std::string line; !context_.quit && std::getline(in, line);) {
        if (auto answer = execute(line)) out << answerText(*answer) << '\n' << std::flush;
    }
    return failed_ ? 1 : 0;
}

std::string answerText(const Json& answer) { return answer.dump(-1, ' ', false, Json::error_handler_t::replace); }

int parseInt(const std::string& text, const char* what) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw CommandError(std::string(what) + " must be a whole number, not '" + text + "'");
    }
    return value;
}

double parseNumber(const std::string& text, const char* what) {
    std::istringstream in(text);
    double value = 0;
    if (!(in >> value) || !in.eof()) throw CommandError(std::string(what) + " must be a number, not '" + text + "'");
    return value;
}

}  // namespace app
