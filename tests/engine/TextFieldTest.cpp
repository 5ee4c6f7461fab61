// Typing into a text field: whole UTF-8 characters in and out, the length limit counted
// in characters, and what a one-line field refuses.

#include <gtest/gtest.h>

#include "engine/ui/TextField.h"

namespace {

TEST(TextField, BackspaceRemovesOneWholeCharacter) {
    engine::TextField field;
    field.appendText("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // a é € 😀
    const char* const afterEach[] = {"a\xC3\xA9\xE2\x82\xAC", "a\xC3\xA9", "a", ""};
    for (const char* expected : afterEach) {
        field.backspace();
        EXPECT_EQ(field.text, expected);
    }
    field.backspace();  // nothing left: stays empty
    EXPECT_EQ(field.text, "");
}

TEST(TextField, AppendKeepsWholeCharactersWithinTheLimit) {
    struct Case {
        const char* typed;
        std::size_t maxLength;
        const char* expected;
    };
    const Case cases[] = {
        {"Ada Lovelace", 64, "Ada Lovelace"},
        {"abcdef", 3, "abc"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},  // the limit counts characters, not bytes
        {"a\nb\tc\x7F", 64, "abc"},                           // control characters would break the line
        {"a\xC3"
         "b",
         64, "ab"},              // a cut-off sequence is dropped
        {"a\xE2\x82", 64, "a"},  // ... also at the very end
        {"\x80x\xFF", 64, "x"},  // stray bytes too
    };
    for (const Case& c : cases) {
        engine::TextField field;
        field.maxLength = c.maxLength;
        field.appendText(c.typed);
        EXPECT_EQ(field.text, c.expected) << c.typed;
    }

    engine::TextField full;
    full.maxLength = 2;
    full.appendText("a");
    full.appendText("\xC3\xA9z");
    EXPECT_EQ(full.text, "a\xC3\xA9");
}

}  // namespace
