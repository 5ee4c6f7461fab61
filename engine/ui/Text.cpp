#include "engine/ui/Text.h"

#include "engine/Catalog.h"
#include "engine/Engine.h"

namespace engine {

void Text::onLanguageChange(const Catalog* previous) {
    if (source.empty()) return;
    const std::string* before = previous ? previous->find(source) : nullptr;
    // A text that no longer shows its old translation was written since by code that
    // writes it again in the new language (a score, a reason).
    if (text == (before ? *before : source)) text = engine().translate(source);
}

}  // namespace engine
