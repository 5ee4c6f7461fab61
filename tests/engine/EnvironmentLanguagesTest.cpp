// The languages the environment asks for, as the variables are set on a device.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/EnvironmentLanguages.h"

namespace {

// Sets the four variables for one case and puts back what was there.
class LocaleVariables {
public:
    // An unset variable is kept as nullopt, apart from one set to empty, so that each can be put
    // back as it was. The value is copied because a later setenv may invalidate the pointer from
    // getenv.
    LocaleVariables() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // saved_[i] belongs to kNames[i], since the constructor filled it in that order.
    ~LocaleVariables() {
        for (std::size_t i = 0; i < kNames.size(); ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    // Null removes the variable, while "" sets it to an empty value; the cases below use both.
    static void set(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    static constexpr std::array<const char*, 4> kNames{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST(EnvironmentLanguagesTest, LanguageComesFirstThenTheFirstLocaleVariableSet) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::string> expected;
    };
    // In "pt_BR:de::de" with LANG "C", the list gives pt and de, the empty entry and the repeated
    // de drop out, and C adds en at the end. In "x:../../etc:12" no entry has the form of a
    // language code, so nothing remains.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, {}},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", {"de"}},
        {nullptr, nullptr, "es_MX.UTF-8", "de_DE.UTF-8", {"es"}},
        {nullptr, "fr_FR@euro", "es_MX.UTF-8", "de_DE.UTF-8", {"fr"}},
        {"de:es", "fr_FR", nullptr, nullptr, {"de", "es", "fr"}},
        {"pt_BR:de::de", nullptr, nullptr, "C", {"pt", "de", "en"}},
        {"", "", "", "POSIX", {"en"}},
        {nullptr, nullptr, nullptr, "C.UTF-8", {"en"}},
        {nullptr, "", nullptr, "es", {"es"}},
        {"x:../../etc:12", nullptr, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        // Must be built before the first set(), and goes at the end of each round, so the process
        // gets its own environment back between cases.
        LocaleVariables restore;
        LocaleVariables::set("LANGUAGE", c.language);
        LocaleVariables::set("LC_ALL", c.lcAll);
        LocaleVariables::set("LC_MESSAGES", c.lcMessages);
        LocaleVariables::set("LANG", c.lang);
        // The variables are process-wide, so the call has to come after all four are set. Null is
        // printed as "-" because streaming a null char pointer is undefined.
        EXPECT_EQ(engine::environmentLanguages(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

}  // namespace
