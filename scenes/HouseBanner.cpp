/*
 * Registers the template for the strip along the bottom of the screen: a coloured bar with a gold
 * top edge, an emblem and one line of text.
 */
#include "scenes/HouseBanner.h"

#include "engine/Engine.h"
#include "engine/English.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "scenes/GamePictures.h"
#include "scenes/SceneKit.h"

namespace scenes {

void registerHouseBanner(engine::Engine& engine) {
    engine.registerTemplate("Prefabs/HouseBanner", [](engine::GameObject& root) {
        using namespace kit;
        // tileBack draws a new picture at each call, so the first banner's is kept and shared by
        // later ones.
        static const auto emblem = tileBack();
        root.rect = {0, engine::kScreenHeight - kHouseBannerHeight, engine::kScreenWidth, kHouseBannerHeight};
        root.addComponent<engine::Image>().color = kTileBack;
        panel(root, "Edge", {0, 0, engine::kScreenWidth, 4}, kGold);
        auto& mark = root.addChild("Emblem");
        mark.rect = {24, 18, 64, 64};
        mark.addComponent<engine::Image>().picture = emblem;
        // Starts 16 after the emblem's right edge at 88; taking off 128 leaves a margin of 24 on
        // the right.
        engine::Text& line = text(root, "Text", {104, 0, engine::kScreenWidth - 128, kHouseBannerHeight},
                                  engine::english("Lumapip — a new board every day"), 32, true);
        line.color = engine::Color::rgb(255, 255, 255);
        line.align = engine::TextAlign::Left;
    });
}

}  // namespace scenes
