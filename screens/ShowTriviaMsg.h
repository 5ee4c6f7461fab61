#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Text.h"

/// The trivia screen after a won level: a message drawn at random every time it is shown.
class ShowTriviaMsg : public engine::Component {
public:
    std::vector<std::string> messages;
    engine::Handle<engine::Text> msg;

    /// Show a message chosen uniformly from `messages`; an empty list shows an empty text.
    void FetchRandomTextFromMsgList();

protected:
    void onEnable() override;
};
