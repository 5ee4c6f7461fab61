/*
 * Cuts incoming bytes into lines and gathers their fields into one event until a blank line
 * completes it. The unfinished line and event stay in members between calls, so a parser serves
 * one stream, fed in order.
 */
#include "platform/tree/ServerEventParser.h"

namespace platform {

std::vector<ServerEvent> ServerEventParser::feed(std::string_view bytes) {
    std::vector<ServerEvent> done;
    for (char c : bytes) {
        if (c != '\n') {
            partialLine_.push_back(c);
            continue;
        }
        std::string_view line(partialLine_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        takeLine(line, done);
        partialLine_.clear();
    }
    return done;
}

void ServerEventParser::takeLine(std::string_view line, std::vector<ServerEvent>& done) {
    if (line.empty()) {
        if (!current_.name.empty() || hasData_) done.push_back(std::move(current_));
        current_ = {};
        hasData_ = false;
        return;
    }
    if (line.front() == ':') return;  // a comment
    auto colon = line.find(':');
    std::string_view field = line.substr(0, colon);
    // The npos test matters: npos + 1 wraps to 0, which would make the whole line its own value.
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (field == "event") {
        current_.name = std::string(value);
    } else if (field == "data") {
        // An empty first data line counts too: "data:" then "data: x" gives "\nx".
        if (hasData_) current_.data.push_back('\n');
        current_.data.append(value);
        hasData_ = true;
    }
}

}  // namespace platform
