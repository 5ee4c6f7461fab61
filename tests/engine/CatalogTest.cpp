// The message catalogs the game reads itself: the build's own, compiled by msgfmt, and
// damaged copies of them; the plural rules of languages whose forms are not English's.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/AssetReader.h"
#include "engine/Catalog.h"
#include "engine/PluralRule.h"
#include "support/ShippedAssets.h"

namespace {

// A catalog that cannot be read comes back empty. The callers notice: fromMo refuses empty bytes,
// and the damage test first asserts a size.
std::vector<std::uint8_t> shippedCatalog(const char* language) {
    auto bytes = testsupport::shippedAssets().read(std::string("Locale/") + language + ".mo");
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

TEST(CatalogTest, TheShippedCatalogsTranslateTextsAndPickPluralForms) {
    struct Case {
        const char* language;
        const char* english;
        const char* translated;
    };
    for (const Case& c : {Case{"de", "Settings", "Einstellungen"}, Case{"es", "Settings", "Ajustes"},
                          Case{"de", "Did you know?", "Wusstest du?"}, Case{"es", "Did you know?", "¿Sabías que…?"}}) {
        std::string error;
        const auto catalog = engine::Catalog::fromMo(shippedCatalog(c.language), error);
        ASSERT_TRUE(catalog) << c.language << ": " << error;
        EXPECT_EQ(catalog->language(), c.language);
        // find answers null for an unknown text, so this must be an ASSERT: the next line
        // dereferences the result.
        ASSERT_NE(catalog->find(c.english), nullptr) << c.language << " " << c.english;
        EXPECT_EQ(*catalog->find(c.english), c.translated);
        EXPECT_EQ(catalog->find("a text nobody wrote"), nullptr);
    }
    std::string error;
    const auto german = engine::Catalog::fromMo(shippedCatalog("de"), error);
    ASSERT_TRUE(german);
    const char* one = "{} second left.";
    const char* many = "{} seconds left.";
    // The lookup takes both English forms and the count, and returns the translation with its {}
    // still unfilled. Zero takes the plural in German, as 7 does.
    EXPECT_EQ(*german->findPlural(one, many, 1), "Noch {} Sekunde.");
    EXPECT_EQ(*german->findPlural(one, many, 0), "Noch {} Sekunden.");
    EXPECT_EQ(*german->findPlural(one, many, 7), "Noch {} Sekunden.");
    // The singular is known but the plural beside it is not, and the pair has to match as a whole.
    EXPECT_EQ(german->findPlural(one, "another plural", 2), nullptr);
}

TEST(CatalogTest, ACutOrDamagedCatalogIsRefusedNeverReadPastItsEnd) {
    const auto whole = shippedCatalog("es");
    // Without this an empty catalog would pass the loop below without a single check, and the
    // fixed offsets further down would lie outside the vector.
    ASSERT_GT(whole.size(), 100u);
    // Every cut through the header and the tables, and a few through the strings.
    for (std::size_t size = 0; size < whole.size(); size += size < 400 ? 1 : 97) {
        // The copy holds exactly the cut's bytes, so a read past the end leaves the vector, where
        // an address sanitizer can see it. The sizes go 0, 1, 2 up to 400, then 497, 594 and so
        // on, always short of the whole.
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        std::string error;
        EXPECT_FALSE(engine::Catalog::fromMo(cut, error)) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // Offsets 7, 11, 15 and 19 are the last bytes of 32-bit header fields, the highest ones in a
    // little-endian catalog. A 0x7f there makes a count or table offset of at least 0x7f000000,
    // far beyond the file.
    for (const Damage& d :
         {Damage{"the magic", 0, 0x00}, Damage{"the revision", 7, 0x05}, Damage{"the count", 11, 0x7f},
          Damage{"the originals' table", 15, 0x7f}, Damage{"the translations' table", 19, 0x7f}}) {
        // Each case starts from the undamaged bytes, so a refusal is due to that one changed byte.
        auto damaged = whole;
        damaged[d.at] = d.value;
        std::string error;
        EXPECT_FALSE(engine::Catalog::fromMo(damaged, error)) << d.what;
    }
}

TEST(CatalogTest, PluralRulesOfOtherLanguagesPickTheirForms) {
    struct Case {
        const char* language;
        const char* forms;
        std::vector<std::pair<unsigned long, unsigned>> expected;  // n, form
    };
    // The counts sit where a rule changes its answer. Polish 22 ends in 2 and 22 % 100 is at least
    // 20, so it takes form 1; 12 also ends in 2, but 12 is neither below 10 nor at least 20, so it
    // takes form 2. Arabic 102 leaves 2 after % 100, which fits neither 3 to 10 nor 11 and up, so
    // it takes form 5.
    const Case cases[] = {
        {"French", "nplurals=2; plural=(n > 1);", {{0, 0}, {1, 0}, {2, 1}, {100, 1}}},
        {"Japanese", "nplurals=1; plural=0;", {{0, 0}, {1, 0}, {5, 0}}},
        {"Polish",
         "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
         {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {12, 2}, {22, 1}, {25, 2}, {112, 2}}},
        {"Russian",
         "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
         {{1, 0}, {11, 2}, {21, 0}, {3, 1}, {13, 2}, {0, 2}}},
        {"Arabic",
         "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5);",
         {{0, 0}, {1, 1}, {2, 2}, {5, 3}, {11, 4}, {100, 5}, {102, 5}}},
        {"Irish",
         "nplurals=5; plural=n==1 ? 0 : n==2 ? 1 : (n>2 && n<7) ? 2 :(n>6 && n<11) ? 3 : 4;",
         {{1, 0}, {2, 1}, {3, 2}, {7, 3}, {11, 4}}},
    };
    for (const Case& c : cases) {
        const auto rule = engine::PluralRule::parse(c.forms);
        ASSERT_TRUE(rule) << c.language;
        for (const auto& [n, form] : c.expected) EXPECT_EQ(rule->formFor(n), form) << c.language << " n=" << n;
    }
    // A rule that was never parsed behaves like English: form 0 for one, form 1 for zero.
    EXPECT_EQ(engine::PluralRule().formFor(1), 0u);
    EXPECT_EQ(engine::PluralRule().formFor(0), 1u);
}

TEST(CatalogTest, ARuleThatIsNotAnExpressionIsRefused) {
    // Each entry breaks one thing: a missing part, a count of forms that is zero or too large (9,
    // while the 6 of Arabic is accepted), an unfinished expression, an unknown variable, a
    // division by a constant zero. The last nests its parentheses very deeply, which would cost a
    // recursive parser its stack if it had no limit.
    for (const char* forms : {"", "nplurals=2;", "plural=(n != 1);", "nplurals=0; plural=0;", "nplurals=9; plural=n;",
                              "nplurals=2; plural=(n != 1;", "nplurals=2; plural=n %;", "nplurals=2; plural=x;",
                              "nplurals=2; plural=n / 0;", "nplurals=2; plural=n ? 1;",
                              "nplurals=2; plural=((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                              "(((((n)))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))));"}) {
        EXPECT_FALSE(engine::PluralRule::parse(forms)) << forms;
    }
}

TEST(CatalogTest, AFormBeyondTheCountFallsBackWithoutLeavingTheForms) {
    // A rule that answers 5 for a language of two forms: the last form, never past it.
    const auto rule = engine::PluralRule::parse("nplurals=2; plural=n * 5;");
    ASSERT_TRUE(rule);
    // 0 * 5 is 0, a form that exists, so it stands. 1 * 5 = 5 and 3 * 5 = 15 lie beyond the two
    // forms, and the expected answers are then 0 for one and 1 for three, the split between
    // singular and plural that English makes.
    EXPECT_EQ(rule->formFor(0), 0u);
    EXPECT_EQ(rule->formFor(1), 0u);
    EXPECT_EQ(rule->formFor(3), 1u);
}

}  // namespace
