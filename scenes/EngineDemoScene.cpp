/*
 * Builds a small demo scene whose buttons all report to one DemoController by name. The registered
 * builder makes the canvas, the menu and the hidden settings panel, then gives the controller
 * handles to the parts it changes. Play raises the counter and starts a routine that fills the bar
 * frame by frame; Settings and Home show and hide the settings panel.
 */
#include "scenes/EngineDemoScene.h"

#include <string>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace scenes {

namespace {

// Counts presses of "Play", fills "Bar" over one second after each, and opens and closes
// the settings panel: enough moving parts to show every console command at work.
class DemoController : public engine::Component {
public:
    // The scene builder sets these handles once the objects exist; pressed() uses them without a
    // check, so they must be set before the first press.
    engine::Handle<engine::Text> counter;
    engine::Handle<engine::Image> bar;
    engine::Handle<engine::GameObject> menu;
    engine::Handle<engine::GameObject> settings;
    int presses = 0;

    void pressed(const std::string& name) {
        if (name == "Play") {
            counter->text = std::to_string(++presses);
            startRoutine("fill", fill());
        } else if (name == "Settings") {
            settings->setActive(true);
        } else if (name == "Home") {
            settings->setActive(false);
            menu->setActive(true);
        }
        engine().log().info("demo: {} pressed", name);
    }

protected:
    void onApplicationPause(bool paused) override { engine().log().info("demo: {}", paused ? "paused" : "resumed"); }

private:
    engine::Routine fill() {
        // Starting from zero lets a later press refill a full bar; otherwise the loop would end at
        // once.
        bar->fillAmount = 0;
        while (bar->fillAmount < 1) {
            co_await engine::NextFrame{};
            // Adding the frame's time keeps the fill at about one second whatever the frame rate:
            // frames of 0.4 s give 0.4, 0.8, then 1, where min cuts off the 1.2.
            bar->fillAmount = std::min(1.0f, bar->fillAmount + engine().time().deltaTime);
        }
    }
};

engine::GameObject& addButton(engine::GameObject& parent, const std::string& name, engine::Rect rect,
                              DemoController& controller) {
    auto& object = parent.addChild(name);
    object.rect = rect;
    object.addComponent<engine::Image>().color = engine::Color::rgb(255, 196, 87);
    auto& button = object.addComponent<engine::Button>();
    // The name is captured by value because the parameter may be gone by the time of a press. The
    // controller is captured by reference, so it must outlive the button's presses.
    button.addPressAction([&controller, name] { controller.pressed(name); });
    auto& label = object.addChild("Text");
    label.rect = {0, 0, rect.w, rect.h};
    label.addComponent<engine::Text>().text = name;
    return object;
}

}  // namespace

void registerEngineDemoScene(engine::Engine& engine) {
    engine.registerScene("EngineDemo", [](engine::GameObject& root) {
        auto& canvas = root.addChild("Canvas");
        canvas.rect = {0, 0, engine::kScreenWidth, engine::kScreenHeight};
        canvas.addComponent<engine::Image>().color = engine::Color::rgb(236, 244, 255);
        auto& controller = canvas.addComponent<DemoController>();

        auto& menu = canvas.addChild("MenuPanel");
        menu.rect = {60, 300, 600, 600};
        addButton(menu, "Play", {100, 40, 400, 120}, controller);
        addButton(menu, "Settings", {100, 200, 400, 120}, controller);
        auto& counter = menu.addChild("Counter");
        counter.rect = {100, 360, 400, 80};
        auto& bar = menu.addChild("Bar");
        bar.rect = {100, 480, 400, 40};
        auto& barImage = bar.addComponent<engine::Image>();
        barImage.color = engine::Color::rgb(90, 200, 140);
        barImage.fillAmount = 0;

        auto& settings = canvas.addChild("SettingPanel");
        settings.rect = {60, 300, 600, 600};
        settings.setActive(false);
        addButton(settings, "Home", {100, 40, 400, 120}, controller);

        controller.counter = &counter.addComponent<engine::Text>();
        controller.counter->text = "0";
        controller.bar = &barImage;
        controller.menu = &menu;
        controller.settings = &settings;
    });
}

}  // namespace scenes
