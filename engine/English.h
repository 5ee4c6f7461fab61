#pragma once
// The game's texts are written in English and translated where they are shown. A text kept
// in a table and translated later is written english("Back"), so that the tool that
// collects the texts for translators (scripts/extract-texts.sh) finds it; the call changes
// nothing. A text translated where it is written goes through Engine::translate instead.

namespace engine {

/// `text`, unchanged: marks an English text that is translated where it is shown.
constexpr const char* english(const char* text) { return text; }

}  // namespace engine
