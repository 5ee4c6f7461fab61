#pragma once
// Reads a text/event-stream as it arrives in chunks: "event:" and "data:" lines, one event
// per blank line. A chunk may end anywhere, even inside a line.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ServerEvent {
    std::string name;
    std::string data;  // the data lines joined by "\n"
};

class ServerEventParser {
public:
    /// The events this chunk completed, in order.
    std::vector<ServerEvent> feed(std::string_view bytes);

private:
    void takeLine(std::string_view line, std::vector<ServerEvent>& done);

    std::string partialLine_;
    ServerEvent current_;
    bool hasData_ = false;
};

}  // namespace platform
