/*
 * Passes each line to the browser with the language last set.
 */
#include "platform/web/BrowserSpeech.h"

#include "engine/web/BrowserPage.h"

namespace platform {

void BrowserSpeech::say(std::string text) { engine::web::sayAloud(text, language_); }

}  // namespace platform
