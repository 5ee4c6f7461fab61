/*
 * Builds the common pieces of the screens as object trees, with larger helpers made from the
 * smaller ones: a button is a panel with a Button and a text, and a dimmed screen is a hidden
 * panel. Behaviour is added afterwards by walking a finished tree and appending press actions.
 * Object names matter, since some objects are found by name when a button is pressed. Callbacks
 * hold handles, not references, and test them before use, because they can outlive the objects
 * they point to.
 */
#include "scenes/SceneKit.h"

#include "engine/Engine.h"
#include "engine/English.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "scenes/DeviceFullNote.h"
#include "scenes/Toast.h"
#include "screens/ParentalGate.h"
#include "screens/SoundManager.h"
#include "screens/UIHandller.h"
#include "services/NativeShareHandler.h"

namespace scenes::kit {

engine::GameObject& panel(engine::GameObject& parent, const std::string& name, engine::Rect rect, engine::Color color,
                          float radius) {
    auto& object = parent.addChild(name);
    object.rect = rect;
    auto& image = object.addComponent<engine::Image>();
    image.color = color;
    image.cornerRadius = radius;
    return object;
}

engine::Text& text(engine::GameObject& parent, const std::string& name, engine::Rect rect, const std::string& value,
                   float size, bool bold) {
    auto& object = parent.addChild(name);
    object.rect = rect;
    auto& label = object.addComponent<engine::Text>();
    // The scene's texts are written in English and kept so, to be translated again when
    // the player picks another language.
    label.source = value;
    // Only the shown text is translated; source above keeps the English, so a later change of
    // language starts from the original words.
    label.text = parent.engine().translate(value);
    label.fontSize = size;
    label.bold = bold;
    label.color = kInk;
    return label;
}

engine::GameObject& button(engine::GameObject& parent, const std::string& name, engine::Rect rect,
                           const std::string& caption, engine::Color color) {
    // A corner radius of half the height makes the ends semicircles: 50 for a button 100 high.
    engine::GameObject& object = panel(parent, name, rect, color, rect.h / 2);
    object.addComponent<engine::Button>();
    // The caption keeps clear of the rounded sides: a long one shrinks before it reaches them.
    text(object, "Label", {kCaptionInset, 0, rect.w - 2 * kCaptionInset, rect.h}, caption, 34, true);
    return object;
}

engine::GameObject& dimmedScreen(engine::GameObject& parent, const std::string& name) {
    engine::GameObject& screen = panel(parent, name, {0, 0, engine::kScreenWidth, engine::kScreenHeight}, kDim);
    // Hidden as a whole, so whatever is later added beneath it appears only once this screen is
    // made active.
    screen.setActive(false);
    return screen;
}

std::shared_ptr<engine::AudioClip> clip(const char* name, const char* file) {
    return std::make_shared<engine::AudioClip>(engine::AudioClip{name, std::filesystem::path("Audio") / file});
}

void addSound(engine::GameObject& sceneRoot) {
    auto& music = sceneRoot.addChild("Main Camera").addComponent<engine::AudioSource>();
    music.clip = clip("music", "music.ogg");
    music.loop = true;
    // clickOnPress finds this object by the name "Sounds", so renaming it here alone would silence
    // the button clicks.
    auto& sounds = sceneRoot.addChild("Sounds").addComponent<SoundManager>();
    sounds.click = clip("click", "click.wav");
    sounds.match = clip("match", "match.wav");
    sounds.unmatch = clip("unmatch", "unmatch.wav");
    sounds.levelUp = clip("levelUp", "levelup.wav");
}

// Goes through the subtree depth first and covers only the buttons already there, so call it once
// the tree is complete. A second call on the same subtree would add a second action to each button
// and dispatch every press twice.
void wireToDispatcher(engine::GameObject& subtree, UIHandller& ui) {
    if (auto* press = subtree.getComponent<engine::Button>()) {
        engine::Handle<UIHandller> controller(&ui);
        engine::Handle<engine::GameObject> object(&subtree);
        press->addPressAction([controller, object] {
            if (controller && object) controller->ButtonClicked(*object);
        });
    }
    for (std::size_t i = 0; i < subtree.childCount(); ++i) wireToDispatcher(*subtree.child(i), ui);
}

void addShareToast(engine::GameObject& canvas, NativeShareHandler& share, float y) {
    // Drawn last, over every panel and pop-up of the screen.
    engine::GameObject& box = panel(canvas, "Toast", {230, y, 260, 80}, engine::Color::rgb(24, 24, 36, 0.94f), 40);
    auto& toast = box.addComponent<scenes::Toast>();
    engine::Text& message = text(box, "Text", {0, 0, 260, 80}, "", 34, true);
    message.color = engine::Color::rgb(255, 255, 255);
    toast.message = &message;
    box.setActive(false);
    engine::Handle<scenes::Toast> toastHandle(&toast);
    share.subscribeShared([toastHandle] {
        // Translated when the toast is shown, so it follows the language in use at that moment.
        if (toastHandle) toastHandle->show(toastHandle->engine().translate("Shared"));
    });
}

void addDeviceFullNote(engine::GameObject& canvas) {
    engine::GameObject& holder = canvas.addChild("DeviceFullNote");
    engine::GameObject& note = panel(holder, "DeviceFull", {30, 12, 660, 136}, kCard, 24);
    engine::Text& line = text(note, "Text", {16, 8, 628, 120}, DeviceFullNote::kText, 30, true);
    line.color = kError;
    // The component sits on the holder, which stays active, while the note it points to starts
    // hidden.
    holder.addComponent<DeviceFullNote>().note = &note;
    note.setActive(false);
}

// Builds the whole gate hidden, hands the gate its question text and answer buttons, and returns
// it so that the caller can connect it to the screen controller.
ParentalGate& addParentalGate(engine::GameObject& canvas) {
    engine::GameObject& screen = dimmedScreen(canvas, "ParentalGate");
    engine::GameObject& card = panel(screen, "GateCard", {60, 330, 600, 640}, kCard, 32);
    text(card, "Title", {0, 30, 600, 60}, engine::english("Grown-ups only"), 44, true);
    auto& gate = screen.addComponent<ParentalGate>();
    gate.question = &text(card, "Question", {0, 110, 600, 60}, "", 44, true);
    engine::Text& note = text(card, "Note", {0, 180, 600, 40}, engine::english("Not quite. Try this one."), 28);
    note.color = kError;
    note.gameObject().setActive(false);
    for (std::size_t i = 0; i < gate.choiceButtons.size(); ++i) {
        // Even indexes take the left column and odd ones the right, with the first two in the
        // upper row: index 3 lands at (320, 370). The grid has room for four buttons.
        const float x = i % 2 == 0 ? 60.0f : 320.0f;
        const float y = i < 2 ? 250.0f : 370.0f;
        // Names count from 1 while the array counts from 0, so GateChoice1 is choiceButtons[0].
        // The captions start empty.
        engine::GameObject& choice = button(card, "GateChoice" + std::to_string(i + 1), {x, y, 220, 100}, "");
        gate.choiceButtons[i] = choice.getComponent<engine::Button>();
    }
    engine::GameObject& cancel = button(card, "GateCancel", {150, 510, 300, 90}, engine::english("Cancel"), kSecondary);
    engine::Handle<ParentalGate> gateHandle(&gate);
    // Cancel goes straight to the gate, without passing through the dispatcher.
    cancel.getComponent<engine::Button>()->addPressAction([gateHandle] {
        if (gateHandle) gateHandle->cancel();
    });
    return gate;
}

// Appends its action to those a button already has, so call it after the other actions are
// attached if the click is to come last.
void clickOnPress(engine::GameObject& subtree) {
    if (auto* press = subtree.getComponent<engine::Button>()) {
        engine::Handle<engine::GameObject> object(&subtree);
        press->addPressAction([object] {
            if (!object) return;
            // Found at press time, so the sounds may be created after the buttons. If the object
            // or its SoundManager is missing, the press is simply silent.
            engine::GameObject* sounds = object->engine().find("Sounds");
            if (auto* player = sounds ? sounds->getComponent<SoundManager>() : nullptr) player->ButtonClick(*object);
        });
    }
    for (std::size_t i = 0; i < subtree.childCount(); ++i) clickOnPress(*subtree.child(i));
}

}  // namespace scenes::kit
