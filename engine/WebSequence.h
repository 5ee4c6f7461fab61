#pragma once
// A run of GETs that one WebClient worker carries out one after another over its one
// connection, without a handoff to another thread between them: `next` names each request
// and `finished` sees it done, both on the worker. The owner keeps the sequence and learns
// of its end from `ended`.

#include <optional>
#include <string>

#include "engine/WebRequest.h"

namespace engine {

class WebSequence {
public:
    struct Next {
        std::string url;
        WebRequestOptions options;
    };

    virtual ~WebSequence() = default;
    /// The next request, or nothing to end the run. On the worker.
    virtual std::optional<Next> next() = 0;
    /// A request of the run is done, well or badly (a refused scheme too). On the worker.
    virtual void finished(const WebRequest& request) = 0;
    /// Asked during every transfer: true stops it as "cancelled". Any thread.
    virtual bool cancelled() const = 0;
    /// Called once when the run is over: `next` gave nothing, or the client shut down first.
    virtual void ended() = 0;
};

}  // namespace engine
