#include "engine/ui/TextField.h"

#include "engine/Engine.h"

namespace engine {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The byte length of the character that starts with `lead`; 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) count += isContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
    return count;
}

}  // namespace

void TextField::appendText(std::string_view utf8) {
    std::size_t length = characterCount(text);
    std::size_t at = 0;
    while (at < utf8.size() && length < maxLength) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        std::size_t size = sequenceLength(lead);
        bool whole = size > 0 && at + size <= utf8.size();
        for (std::size_t i = 1; whole && i < size; ++i)
            whole = isContinuation(static_cast<unsigned char>(utf8[at + i]));
        if (!whole) {
            ++at;  // a stray byte: skip it and look for the next character
            continue;
        }
        // Tabs, newlines and the like would break a one-line field.
        if (size > 1 || (lead >= 0x20 && lead != 0x7F)) {
            text.append(utf8.substr(at, size));
            ++length;
        }
        at += size;
    }
}

void TextField::backspace() {
    if (text.empty()) return;
    std::size_t start = text.size() - 1;
    while (start > 0 && isContinuation(static_cast<unsigned char>(text[start]))) --start;
    text.resize(start);
}

void TextField::focusIn() {
    for (TextField* other : engine().findComponents<TextField>()) other->focused = false;
    focused = true;
}

TextField* TextField::focusedIn(const Engine& engine) {
    TextField* found = nullptr;
    engine.visitActive([&](GameObject& object) {
        if (auto* field = object.getComponent<TextField>(); field && field->focused) found = field;
        return found == nullptr;
    });
    return found;
}

}  // namespace engine

namespace engine {

void TextField::onLanguageChange(const Catalog* /*previous*/) {
    if (!placeholderSource.empty()) placeholder = engine().translate(placeholderSource);
}

}  // namespace engine
