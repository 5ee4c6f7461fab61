#include "screens/ShowTriviaMsg.h"

#include "engine/Engine.h"

void ShowTriviaMsg::onEnable() { FetchRandomTextFromMsgList(); }

void ShowTriviaMsg::FetchRandomTextFromMsgList() {
    if (!msg) return;
    if (messages.empty()) {
        msg->text.clear();
        return;
    }
    const int index = engine().random().range(0, static_cast<int>(messages.size()));
    msg->text = messages[static_cast<std::size_t>(index)];
}
