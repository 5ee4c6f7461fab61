/*
 * Runs a sign-in's account question as a card while keeping the scripted answers working. Each
 * call to choose makes one shared request, hands a wrapped answer to the scripted base class, and
 * posts the card to the main thread if nothing has answered yet. Buttons, the console and the
 * destruction of the card all end in that wrapped answer, whose atomic flag lets the first one
 * through and drops the others. Posted work reaches the chooser only through the shared life
 * record, so it does nothing once the chooser has been destroyed.
 */
#include "app/WindowAccountChooser.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "engine/Engine.h"
#include "engine/English.h"
#include "engine/FillIn.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "platform/signin/AccountChecks.h"
#include "scenes/SceneKit.h"

namespace app {

namespace kit = scenes::kit;
using platform::AccountChoice;
using platform::AuthProvider;

// Shared by the wrapped answer, the work posted for the card and the card's buttons, so it lives
// as long as the last of them. The answered flag is atomic because an answer and the main thread
// may look at it at the same time.
struct WindowAccountChooser::Request {
    AuthProvider kind = AuthProvider::Google;
    std::vector<platform::LocalAccount> known;
    std::atomic<bool> answered{false};
    engine::Handle<engine::GameObject> card;  // main thread only
};

namespace {

constexpr float kCardWidth = 600;
// Rows start 90 apart and are 76 high, which leaves a gap of 14 between them.
constexpr float kRow = 90;
constexpr float kRowHeight = 76;
// More would run off the screen; the newest sign-ins seldom need older ones.
constexpr std::size_t kMostAccountsShown = 6;

// The card goes away with the scene too; then the sign-in hears "cancelled".
class CardWatcher : public engine::Component {
public:
    explicit CardWatcher(std::function<void()> gone) : gone_(std::move(gone)) {}

protected:
    // Runs however the card ends, after an answer as well as with its scene, so the callback
    // itself has to tell the two apart.
    void onDestroy() override {
        if (gone_) gone_();
    }

private:
    std::function<void()> gone_;
};

// Cuts spaces and tabs from both ends and keeps those inside: for "  Ann " the first kept index is
// 2 and the last is 4, giving the three characters "Ann". Text that is blank throughout becomes
// empty, which the name check relies on.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

engine::TextField& field(engine::GameObject& parent, const std::string& name, engine::Rect rect,
                         const std::string& placeholder, std::size_t maxLength) {
    engine::GameObject& object = parent.addChild(name);
    object.rect = rect;
    auto& typed = object.addComponent<engine::TextField>();
    typed.placeholderSource = placeholder;
    typed.placeholder = parent.engine().translate(placeholder);
    // The press action below may hold this field by reference because the button sits on the same
    // object as the field.
    typed.maxLength = maxLength;
    // A press (click, touch, or Enter on the keyboard focus) puts the typing there.
    object.addComponent<engine::Button>().addPressAction([&typed] { typed.focusIn(); });
    return typed;
}

}  // namespace

WindowAccountChooser::WindowAccountChooser(engine::Engine& engine) : engine_(engine), life_(std::make_shared<Life>()) {
    life_->chooser = this;
}

WindowAccountChooser::~WindowAccountChooser() {
    // Waits for a postToChooser that is using the pointer on another thread; work that runs later
    // finds null and stops.
    std::lock_guard lock(life_->mutex);
    life_->chooser = nullptr;
}

void WindowAccountChooser::postToChooser(const std::shared_ptr<Life>& life,
                                         std::function<void(WindowAccountChooser&)> work) {
    // Held while posting, so that the chooser, and with it the engine reference, cannot go away
    // between the check and the post.
    std::lock_guard lock(life->mutex);
    if (!life->chooser) return;
    life->chooser->engine_.mainThread().post([life, work = std::move(work)] {
        WindowAccountChooser* chooser = nullptr;
        {
            // The pointer is read again because the chooser may have been destroyed since the
            // post. The lock ends before the work starts: settling a request leads back into
            // postToChooser, which locks this same mutex and would deadlock.
            std::lock_guard inner(life->mutex);
            chooser = life->chooser;
        }
        if (chooser) work(*chooser);
    });
}

void WindowAccountChooser::choose(AuthProvider kind, std::vector<platform::LocalAccount> known, Answer answer) {
    auto request = std::make_shared<Request>();
    request->kind = kind;
    request->known = known;
    std::shared_ptr<Life> life = life_;
    // The wrapped answer is registered before any card exists, so an answer already queued can
    // settle the request without a card being shown.
    ScriptedAccountChooser::choose(kind, std::move(known),
                                   [request, life, answer = std::move(answer)](AccountChoice choice) {
                                       // exchange returns the old value: false for the first
                                       // answer, which goes on, and true for a later one, which is
                                       // dropped.
                                       if (request->answered.exchange(true)) return;
                                       answer(std::move(choice));
                                       // The answer may come from another thread, while the card
                                       // handle belongs to the main thread, so closing the card is
                                       // posted. With no card shown the handle gives null and
                                       // nothing happens.
                                       postToChooser(life, [request](WindowAccountChooser&) {
                                           if (engine::GameObject* card = request->card.get()) card->destroy();
                                       });
                                   });
    if (request->answered) return;  // a scripted answer was waiting
    postToChooser(life, [request](WindowAccountChooser& chooser) {
        // Asked again on the main thread, since an answer may have come between the post and this
        // frame.
        if (!request->answered) chooser.show(request);
    });
}

void WindowAccountChooser::settle(const std::shared_ptr<Request>& request, AccountChoice choice) {
    // Through the script's lane, so the sign-in leaves it and a later console answer goes
    // to the next sign-in instead of being swallowed here.
    if (request->answered || waiting(request->kind) == 0) return;
    answer(request->kind, std::move(choice));
}

void WindowAccountChooser::show(const std::shared_ptr<Request>& request) {
    engine::GameObject* canvas = engine_.find("Canvas");
    engine::GameObject& parent = canvas ? *canvas : engine_.sceneRoot();
    engine::GameObject& screen = kit::dimmedScreen(parent, "AccountChooser");
    screen.setActive(true);
    // Kept so that the wrapped answer can find and destroy the whole dimmed screen, not just the
    // panel on it.
    request->card = &screen;

    const std::size_t shown = std::min(request->known.size(), kMostAccountsShown);
    // 110 for the title, 90 for each account shown and 470 for the form and buttons. Two accounts
    // give 110 + 180 + 470 = 760. The fixed rows below the accounts end at 446, leaving a margin
    // of 24, so a change to the steps of y below needs a matching change here.
    const float height = 110 + kRow * static_cast<float>(shown) + 470;
    engine::GameObject& card =
        kit::panel(screen, "Card",
                   {(engine::kScreenWidth - kCardWidth) / 2, (engine::kScreenHeight - height) / 2, kCardWidth, height},
                   kit::kCard, 24);
    const std::string provider = request->kind == AuthProvider::Google ? "Google" : "Facebook";
    kit::text(card, "Title", {20, 24, kCardWidth - 40, 60},
              engine::fillIn(engine_.translate("Sign in with {}"), {provider}), 40, true);

    const float inner = kCardWidth - 60;
    float y = 110;
    for (std::size_t i = 0; i < shown; ++i) {
        const platform::LocalAccount& account = request->known[i];
        engine::GameObject& pick = kit::button(card, "Account" + std::to_string(i + 1), {30, y, inner, kRowHeight},
                                               account.name + " \u2014 " + account.email, kit::kSecondary);
        if (auto* label = pick.findChild("Label")) {
            if (auto* caption = label->getComponent<engine::Text>()) {
                caption->fontSize = 28;
                // A name and an address are the player's own words, never translated.
                caption->text = account.name + " \u2014 " + account.email;
                caption->source.clear();
            }
        }
        // The action keeps its own copy of the account, as the loop's reference ends with this
        // function.
        pick.getComponent<engine::Button>()->addPressAction(
            [this, request, account] { settle(request, AccountChoice::account(account.name, account.email)); });
        y += kRow;
    }

    kit::text(card, "NewAccount", {30, y, inner, 40}, engine::english("New account"), 30, true);
    y += 50;
    engine::TextField& name = field(card, "Name", {30, y, inner, kRowHeight}, engine::english("Name"), 40);
    y += kRow;
    engine::TextField& email = field(card, "Email", {30, y, inner, kRowHeight}, engine::english("E-mail address"), 80);
    y += kRow;
    engine::Text& message = kit::text(card, "Message", {30, y, inner, 40}, "", 26);
    message.color = kit::kError;
    y += 50;
    engine::GameObject& create = kit::button(card, "Create", {30, y, inner, kRowHeight}, engine::english("Create"));
    // Handles instead of references, so that the press can check that the fields and the message
    // still exist before using them.
    engine::Handle<engine::TextField> nameField(name);
    engine::Handle<engine::TextField> emailField(email);
    engine::Handle<engine::Text> messageText(message);
    create.getComponent<engine::Button>()->addPressAction([this, request, nameField, emailField, messageText] {
        if (!nameField || !emailField || !messageText) return;
        const std::string typedName = trimmed(nameField->text);
        const std::string typedEmail = trimmed(emailField->text);
        // The name is checked before the address, and each failure shows one message, moves the
        // typing to the field at fault and leaves the card open with the request unanswered.
        if (typedName.empty()) {
            messageText->text = messageText->engine().translate("Type a name for the account");
            nameField->focusIn();
            return;
        }
        if (!platform::looksLikeEmail(typedEmail)) {
            messageText->text = messageText->engine().translate("That e-mail address does not look right");
            emailField->focusIn();
            return;
        }
        settle(request, AccountChoice::account(typedName, typedEmail));
    });
    y += kRow;
    // Named "Back", so that Escape cancels as it leaves any other panel.
    engine::GameObject& cancel =
        kit::button(card, "Back", {30, y, inner, kRowHeight}, engine::english("Cancel"), kit::kSecondary);
    cancel.getComponent<engine::Button>()->addPressAction(
        [this, request] { settle(request, AccountChoice::cancelled()); });
    kit::clickOnPress(card);

    std::shared_ptr<Life> life = life_;
    screen.addComponent<CardWatcher>([request, life] {
        // After a normal answer the flag is set before the card is destroyed, so the watcher stops
        // here and sends no second choice.
        if (request->answered) return;
        // Destroyed with its scene: the sign-in must not wait for a card nobody can see.
        postToChooser(
            life, [request](WindowAccountChooser& chooser) { chooser.settle(request, AccountChoice::cancelled()); });
    });
}

}  // namespace app
