#pragma once
// The spoken game's voice in the web build: the browser's speech synthesis, which queues
// and speaks on its own, so no frame waits for it.

#include <string>

#include "platform/speech/Speech.h"

namespace platform {

class BrowserSpeech : public Speech {
public:
    void say(std::string text) override;
    void setLanguage(std::string language) override { language_ = std::move(language); }

private:
    std::string language_ = "en";
};

}  // namespace platform
