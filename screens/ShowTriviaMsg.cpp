#include "screens/ShowTriviaMsg.h"

#include "engine/Engine.h"

void ShowTriviaMsg::onEnable() { FetchRandomTextFromMsgList(); }

void ShowTriviaMsg::FetchRandomTextFromMsgList() {
    if (!msg) return;
    if (messages.empty()) {
        msg->text.clear();
        msg->source.clear();
        return;
    }
    const int index = engine().random().range(0, static_cast<int>(messages.size()));
    // Kept in English too, so that a change of language shows the same fact translated.
    msg->source = messages[static_cast<std::size_t>(index)];
    msg->text = engine().translate(msg->source);
}
