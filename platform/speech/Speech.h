#pragma once
// A voice that reads texts aloud, for the spoken game. The game chooses the words; this
// only says them, on a worker of its own, so that no frame ever waits for speech.

#include <string>

namespace platform {

class Speech {
public:
    virtual ~Speech() = default;
    /// Say `text` after what is being said now. Texts still waiting when more arrive than a
    /// listener can follow are dropped, oldest first. Never blocks. Main thread only.
    virtual void say(std::string text) = 0;
    /// Say the texts that follow in the voice of `language` ("de"); a language without a
    /// voice keeps the one in use. Main thread only.
    virtual void setLanguage(std::string /*language*/) {}
};

}  // namespace platform
