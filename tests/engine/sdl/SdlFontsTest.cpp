// The fonts come from the game's own assets, never from the machine's installed fonts:
// a reader that holds them in memory is all the text needs.
#include "engine/AssetReader.h"
#include "engine/Log.h"
#include "engine/sdl/SdlFonts.h"
#include "support/ShippedAssets.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

// Assets kept in memory, as a platform whose assets sit inside its package would hand them
// out; filled from the build's shipped ones.
class MemoryAssets : public engine::AssetReader {
public:
    void add(const std::string& name) { files_[name] = *testsupport::shippedAssets().read(name); }
    std::optional<std::vector<std::uint8_t>> read(std::string_view name) const override {
        auto it = files_.find(std::string(name));
        if (it == files_.end()) return std::nullopt;
        return it->second;
    }
    bool exists(std::string_view name) const override { return files_.count(std::string(name)) != 0; }

private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
};

struct FontCase {
    const char* what;
    std::vector<std::string> shipped;
    const char* drawnWith;  // the face text is drawn with; empty: no text at all
};

TEST(SdlFontsTest, TextIsDrawnWithTheFontsThatShipWithTheGame) {
    const FontCase cases[] = {
        {"both families",
         {"Fonts/Comfortaa-Regular.ttf", "Fonts/Comfortaa-Bold.ttf", "Fonts/DejaVuSans.ttf"},
         "Fonts/Comfortaa-Regular.ttf"},
        {"Comfortaa without its bold face", {"Fonts/Comfortaa-Regular.ttf"}, "Fonts/Comfortaa-Regular.ttf"},
        {"DejaVu Sans only", {"Fonts/DejaVuSans.ttf", "Fonts/DejaVuSans-Bold.ttf"}, "Fonts/DejaVuSans.ttf"},
        {"no font", {}, ""},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryAssets assets;
        for (const std::string& name : c.shipped) assets.add(name);
        engine::Log log;
        engine::SdlFonts fonts(assets, log);
        EXPECT_EQ(fonts.regularName(), c.drawnWith);
        const bool drawn = *c.drawnWith != '\0';
        for (bool bold : {false, true}) {
            TTF_Font* font = fonts.font(30, bold);
            EXPECT_EQ(font != nullptr, drawn) << (bold ? "bold" : "regular");
            if (font) {
                EXPECT_GT(TTF_FontHeight(font), 0);
            }
        }
        int errors = 0;
        for (const auto& line : log.lines()) errors += line.starts_with("[error]");
        EXPECT_EQ(errors, drawn ? 0 : 1) << "no font is said once";
    }
}

}  // namespace
