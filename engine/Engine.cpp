/*
 * Runs a tree of scene objects frame by frame over a backend. Two hidden roots hold the objects:
 * one is replaced at each scene change, the other keeps what outlives it. Builders fill detached
 * objects, and hooks run only once these hang under a live root. Loads, destructions, first starts
 * and input are queued, and runFrame empties the queues at fixed points, so hooks may ask for
 * changes while a pass is under way. Passes that call hooks mostly collect their targets first,
 * then check each again before calling it.
 */
#include "engine/Engine.h"

// Index
//   construction and scenes
//   templates and objects
//   activation, destruction
//   the frame (input, start, updates, layout, waiting for services)

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>

#include "engine/Catalog.h"
#include "engine/FolderAssetReader.h"
#include "engine/Preferences.h"
#include "engine/ThreadPool.h"
#include "engine/WebClient.h"
#include "engine/WorkSignal.h"

namespace engine {

namespace {
// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// "ui/menu/Button" gives "Button"; a path without a slash comes back whole, and one ending in a
// slash gives an empty string.
std::string lastSegment(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Parents come before their children. `top` is included whatever its own active flag says;
// `activeOnly` prunes only below it, and an inactive child takes its whole subtree out. Handles
// are collected so that callers can notice objects that die while hooks run.
void collectSubtree(GameObject& top, bool activeOnly, std::vector<Handle<GameObject>>& out) {
    out.emplace_back(&top);
    for (std::size_t i = 0; i < top.childCount(); ++i) {
        GameObject* child = top.child(i);
        if (activeOnly && !child->activeSelf()) continue;
        collectSubtree(*child, activeOnly, out);
    }
}

// Visits the descendants, not `top` itself, so the nameless roots stay out of every search. A
// false from `visit` is passed up through the recursion and ends the whole walk.
bool visitTree(GameObject& top, bool activeOnly, const std::function<bool(GameObject&)>& visit) {
    for (std::size_t i = 0; i < top.childCount(); ++i) {
        GameObject* child = top.child(i);
        if (activeOnly && !child->activeSelf()) continue;
        if (!visit(*child)) return false;
        if (!visitTree(*child, activeOnly, visit)) return false;
    }
    return true;
}
}  // namespace

// ---------------------------------------------------------------- construction and scenes

Engine::Engine(Backend& backend, Log& log, EngineOptions options)
    : backend_(backend), log_(log), options_(std::move(options)), random_(options_.seed) {
    if (!options_.assets) options_.assets = std::make_shared<FolderAssetReader>(options_.paths.streamingAssets, log_);
    // The roots are marked live by hand, since they have no parent to be attached to. attach
    // passes liveness on to whatever is hung under them.
    sceneRoot_ = newDetached("");
    sceneRoot_->live_ = true;
    survivorRoot_ = newDetached("");
    survivorRoot_->live_ = true;
    // Work handed to the shared pool (a picture decoded beside a download) counts as a service's.
    if (options_.waitForServices)
        addIdleProbe([] { return ThreadPool::shared().idle(); }, IdleWait::Local, "the thread pool");
}

// teardown is not called on this path, so the engine itself runs no onDisable or onDestroy hooks
// here.
Engine::~Engine() {
    // Routines may hold references into components: end them before any object dies.
    scheduler_.clear();
    web_.reset();
    sceneRoot_.reset();
    survivorRoot_.reset();
}

// Built on first use, so prefs.json is not touched by an engine that never asks for preferences.
Preferences& Engine::preferences() {
    if (!preferences_) preferences_ = std::make_unique<Preferences>(options_.paths.persistentData / "prefs.json", log_);
    return *preferences_;
}

WebClient& Engine::web() {
    if (!web_) {
        web_ = std::make_unique<WebClient>(log_);
        // Added together with the client, so there is one probe however often web() is called, and
        // it never runs before web_ is set.
        addIdleProbe([this] { return web_->idle(); }, IdleWait::Local, "web requests");
    }
    return *web_;
}

void Engine::registerScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

// Only notes the name; runFrame builds the scene at its end. A later request replaces an earlier
// one, while an unknown name leaves the earlier one standing.
void Engine::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        log_.error("no scene named {} to load", quote(name));
        return;
    }
    pendingScene_ = std::string(name);
}

// True means the request was accepted, not that the scene exists already: during a frame it is
// only queued, as loadScene does.
bool Engine::loadSceneNow(std::string_view name) {
    if (!hasScene(name)) {
        log_.error("no scene named {} to load", quote(name));
        return false;
    }
    if (frameRunning_) {
        // Building now would destroy objects this frame is still walking.
        log_.warning("scene '{}' asked for at once during a frame: it loads at the end of the frame", name);
        pendingScene_ = std::string(name);
        return true;
    }
    buildScene(std::string(name));
    return true;
}

void Engine::buildScene(const std::string& name) {
    // Every object of the old scene goes, except those kept across scenes.
    std::unique_ptr<GameObject> old = std::move(sceneRoot_);
    // The new root is in place before the old scene is torn down, so an object that an onDestroy
    // hook creates without a parent lands in the new scene instead of the dying one.
    sceneRoot_ = newDetached("");
    sceneRoot_->live_ = true;
    // Teardown, compact, then free: the scheduler is dealt with while the components still exist,
    // because routines may refer to them. destroyPending keeps the same order.
    teardown(*old);
    scheduler_.compact();
    old.reset();

    sceneName_ = name;
    // The holder is not live, so attach returns early for everything the builder adds and no hook
    // runs while the scene is half built.
    auto holder = newDetached(name);
    scenes_.at(name)(*holder);
    std::vector<GameObject*> roots;
    // Roots move over one at a time from the front, which keeps the builder's order. They are
    // linked by hand because attach would wake each root before the next had arrived.
    while (holder->childCount() > 0) {
        std::unique_ptr<GameObject> root = std::move(holder->children_.front());
        holder->children_.erase(holder->children_.begin());
        root->parent_ = sceneRoot_.get();
        roots.push_back(root.get());
        sceneRoot_->children_.push_back(std::move(root));
    }
    // Everything exists before the first awake runs, so awake hooks find their peers.
    for (GameObject* root : roots) {
        std::vector<Handle<GameObject>> subtree;
        collectSubtree(*root, false, subtree);
        for (auto& o : subtree) o->live_ = true;
    }
    // Handles again, because the awake hooks of one root can affect the roots after it.
    std::vector<Handle<GameObject>> handles(roots.begin(), roots.end());
    for (auto& root : handles) {
        if (root && root->activeInScene()) activateTree(*root);
    }
}

// ---------------------------------------------------------------- templates and objects

void Engine::registerTemplate(std::string path, TemplateBuilder builder) {
    // Lookups ignore case, but the path is also kept as written to name the objects: "UI/Button"
    // is found as "ui/button", and its instances are called "Button".
    std::string key = lowerCase(path);
    templatePaths_[key] = path;
    templates_[std::move(key)] = std::move(builder);
}

bool Engine::hasTemplate(std::string_view path) const { return templates_.count(lowerCase(path)) > 0; }

Handle<GameObject> Engine::instantiate(std::string_view path, GameObject* parent) {
    const std::string key = lowerCase(path);
    auto it = templates_.find(key);
    if (it == templates_.end()) {
        log_.error("no template at {}", quote(path));
        return {};
    }
    // The builder works on a detached root, so the hooks run from attach, when the whole instance
    // exists. An unknown path is logged and gives an empty handle.
    auto root = newDetached(lastSegment(templatePaths_.at(key)));
    it->second(*root);
    GameObject& ref = *root;
    attach(std::move(root), parent ? *parent : *sceneRoot_);
    return Handle<GameObject>(&ref);
}

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    auto object = newDetached(std::move(name));
    GameObject& ref = *object;
    attach(std::move(object), parent ? *parent : *sceneRoot_);
    return ref;
}

std::unique_ptr<GameObject> Engine::newDetached(std::string name) {
    return std::make_unique<GameObject>(*this, std::move(name));
}

// Takes ownership and links the object under `parent`. Under a parent that is not live, nothing
// more happens: the subtree wakes when its topmost object is attached to a live one.
void Engine::attach(std::unique_ptr<GameObject> object, GameObject& parent) {
    GameObject& ref = *object;
    object->parent_ = &parent;
    parent.children_.push_back(std::move(object));
    if (!parent.live_) return;
    std::vector<Handle<GameObject>> subtree;
    collectSubtree(ref, false, subtree);
    // The whole subtree becomes live before the first hook, hidden objects included; those wake at
    // their first activation.
    for (auto& o : subtree) o->live_ = true;
    if (ref.activeInScene()) activateTree(ref);
}

// Gives the first match, parents before children and the current scene before the kept objects.
// Hidden objects are not found; nullptr means no match.
GameObject* Engine::find(std::string_view name) const {
    GameObject* found = nullptr;
    visitActive([&](GameObject& object) {
        if (object.name() == name) found = &object;
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> Engine::findAllByPath(std::string_view path, bool activeOnly) const {
    std::vector<std::string_view> parts;
    // Splits at each slash: "Menu/Button" gives "Menu" and "Button". An empty path gives one empty
    // part.
    for (std::size_t start = 0;;) {
        const auto slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    std::vector<GameObject*> found;
    // Compares names from the object upwards, last part first, so "Menu/Button" matches any Button
    // directly under a Menu, however deep that Menu lies. Reaching a root with parts left over is
    // a mismatch. The visitor returns true either way, to go on to further matches.
    auto visit = [&](GameObject& object) {
        const GameObject* at = &object;
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            if (!at || at == sceneRoot_.get() || at == survivorRoot_.get() || at->name() != *part) return true;
            at = at->parent();
        }
        found.push_back(&object);
        return true;
    };
    if (activeOnly) {
        visitActive(visit);
    } else {
        visitAll(visit);
    }
    return found;
}

void Engine::visitActive(const std::function<bool(GameObject&)>& visit) const {
    if (visitTree(*sceneRoot_, true, visit)) visitTree(*survivorRoot_, true, visit);
}

void Engine::setCatalog(std::shared_ptr<const Catalog> catalog) {
    // The old catalog is held here until the walk ends, so the pointer given to the hooks stays
    // valid. The new one is installed first, so translate already answers in the new language
    // inside a hook.
    const std::shared_ptr<const Catalog> previous = std::move(catalog_);
    catalog_ = std::move(catalog);
    visitAll([&](GameObject& object) {
        for (std::size_t i = 0; i < object.componentCount(); ++i) {
            Component* component = object.component(i);
            guarded(*component, "onLanguageChange", [&] { component->onLanguageChange(previous.get()); });
        }
        return true;
    });
}

std::string Engine::translate(std::string_view english) const {
    const std::string* found = catalog_ ? catalog_->find(english) : nullptr;
    return found ? *found : std::string(english);
}

std::string Engine::translatePlural(std::string_view one, std::string_view many, unsigned long n) const {
    const std::string* found = catalog_ ? catalog_->findPlural(one, many, n) : nullptr;
    if (found) return *found;
    // Without a translation the English rule applies: 1 takes `one`, while 0 and 2 take `many`.
    return std::string(n == 1 ? one : many);
}

void Engine::visitAll(const std::function<bool(GameObject&)>& visit) const {
    if (visitTree(*sceneRoot_, false, visit)) visitTree(*survivorRoot_, false, visit);
}

// ---------------------------------------------------------------- activation, destruction

template <class F>
void Engine::guarded(const Component& component, const char* hook, F&& call) {
    // An exception ends only this hook. Callers set their state flags before calling, so an awake
    // or start that threw counts as done and is not tried again.
    try {
        call();
    } catch (const std::exception& e) {
        log_.error("{} on '{}' threw: {}", hook, component.gameObject().name(), e.what());
    } catch (...) {
        log_.error("{} on '{}' threw an unknown exception", hook, component.gameObject().name());
    }
}

void Engine::activateTree(GameObject& top) {
    // Collect first: awake hooks may show, hide or build objects while we go.
    std::vector<Handle<GameObject>> objects;
    collectSubtree(top, true, objects);
    for (auto& object : objects) {
        // An earlier hook may have destroyed or hidden this object; a hidden one is left for its
        // next activation.
        if (!object || !object->activeInScene()) continue;
        for (std::size_t i = 0; i < object->componentCount(); ++i) wakeComponent(*object->component(i));
    }
}

// Can be called repeatedly: the flags let through only the steps still due. Each flag is set
// before its hook, so a hook that leads back here for the same component does not run twice.
void Engine::wakeComponent(Component& component) {
    GameObject& object = *component.object_;
    if (!object.live_ || !object.activeInScene()) return;
    if (!component.awoken_) {
        component.awoken_ = true;
        guarded(component, "awake", [&] { component.awake(); });
    }
    // Asked again because awake may have hidden the object; onEnable then waits until it is shown.
    if (object.activeInScene() && !component.enabled_) {
        component.enabled_ = true;
        guarded(component, "onEnable", [&] { component.onEnable(); });
    }
    // The start is queued even if awake hid the object, and startPending holds it until the object
    // is active. startPending_ prevents a second entry when the object is hidden and shown before
    // then.
    if (!component.started_ && !component.startPending_) {
        component.startPending_ = true;
        pendingStart_.emplace_back(&component);
    }
}

// On an object that is not active nothing happens yet; activateTree wakes the component later.
void Engine::attachComponent(GameObject& object, Component& component) {
    if (object.activeInScene()) wakeComponent(component);
}

// Children that were already hidden are skipped, having been disabled when they were hidden.
// Routines are stopped here, but repeating calls go on until they are cancelled or the component
// is destroyed.
void Engine::deactivateTree(GameObject& top) {
    std::vector<Handle<GameObject>> objects;
    collectSubtree(top, true, objects);
    if (objects.empty() || objects.front().get() != &top) return;
    for (auto& object : objects) {
        if (!object) continue;
        for (std::size_t i = 0; i < object->componentCount(); ++i) {
            Component& component = *object->component(i);
            if (component.enabled_) {
                component.enabled_ = false;
                guarded(component, "onDisable", [&] { component.onDisable(); });
            }
            // Also when onEnable never ran: an awake may start a routine, then hide its object.
            scheduler_.stopRoutines(component, std::nullopt);
        }
    }
}

// Runs the ending hooks but frees nothing; that is left to the caller. It takes two passes, so
// every onDisable in the subtree runs before the first onDestroy.
void Engine::teardown(GameObject& top) {
    std::vector<Handle<GameObject>> objects;
    collectSubtree(top, false, objects);
    for (auto& object : objects) {
        if (!object) continue;
        // Marks descendants too, so a hook that asks to destroy one of them adds nothing to the
        // queue.
        object->pendingDestroy_ = true;
        for (std::size_t i = 0; i < object->componentCount(); ++i) {
            Component& component = *object->component(i);
            if (component.enabled_) {
                component.enabled_ = false;
                guarded(component, "onDisable", [&] { component.onDisable(); });
            }
        }
    }
    for (auto& object : objects) {
        if (!object) continue;
        for (std::size_t i = 0; i < object->componentCount(); ++i) {
            Component& component = *object->component(i);
            if (component.awoken_) guarded(component, "onDestroy", [&] { component.onDestroy(); });
            scheduler_.endOwner(component);
        }
    }
}

// The object stays in the tree until destroyPending runs at the end of the frame. Repeated
// requests and the two roots are ignored.
void Engine::requestDestroy(GameObject& object) {
    if (object.pendingDestroy_ || &object == sceneRoot_.get() || &object == survivorRoot_.get()) return;
    object.pendingDestroy_ = true;
    pendingDestroy_.emplace_back(&object);
}

void Engine::destroyPending() {
    // onDestroy hooks may destroy more objects; those go in the same pass.
    for (int round = 0; round < 16 && !pendingDestroy_.empty(); ++round) {
        // The queue is moved out so that hooks can add to it during the loop. After 16 rounds the
        // rest waits for the next frame, so hooks that keep destroying new objects cannot hold
        // this one forever.
        auto batch = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& handle : batch) {
            GameObject* object = handle.get();
            // The handle is empty when an ancestor earlier in the batch took this object with it.
            if (!object || !object->parent_) continue;
            teardown(*object);
            scheduler_.compact();
            auto& siblings = object->parent_->children_;
            // Looked up after teardown, since hooks may have changed the sibling list. Erasing the
            // entry frees the object and its subtree.
            auto it =
                std::find_if(siblings.begin(), siblings.end(), [object](const auto& c) { return c.get() == object; });
            if (it != siblings.end()) siblings.erase(it);
        }
    }
}

void Engine::keepAcrossScenes(GameObject& object) {
    if (object.parent_ == survivorRoot_.get()) return;
    if (object.parent_ != sceneRoot_.get()) {
        log_.warning("'{}' is kept across scenes only as a root object; it stays with its scene", object.name());
        return;
    }
    auto& siblings = sceneRoot_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == &object; });
    // Ownership is taken out before the erase, which would otherwise destroy the object. It stays
    // live throughout, so no hook runs for the move.
    std::unique_ptr<GameObject> self = std::move(*it);
    siblings.erase(it);
    object.parent_ = survivorRoot_.get();
    survivorRoot_->children_.push_back(std::move(self));
}

// ---------------------------------------------------------------- the frame

void Engine::queuePress(Component& target) { presses_.push_back({Handle<Component>(&target)}); }

void Engine::queueApplicationPause(bool paused) { pauses_.push_back(paused); }

void Engine::queueFocusChange(bool focused) { focusChanges_.push_back(focused); }

void Engine::keyboardFocusMoved(GameObject& focused) {
    for (const auto& listener : focusListeners_) listener(focused);
}

void Engine::keyboardStatusAsked() {
    for (const auto& listener : statusListeners_) listener();
}

void Engine::notifyActive(const char* hook, const std::function<void(Component&)>& notify) {
    // Collect first: a listener may show, hide or build objects.
    std::vector<Handle<Component>> listeners;
    visitActive([&](GameObject& object) {
        for (std::size_t i = 0; i < object.componentCount(); ++i) listeners.emplace_back(object.component(i));
        return true;
    });
    for (auto& listener : listeners) {
        // Only existence is checked, so a component whose object an earlier listener has hidden is
        // still told.
        if (Component* c = listener.get()) guarded(*c, hook, [&] { notify(*c); });
    }
}

void Engine::deliverInput() {
    backend_.pollInput(*this);
    // Each queue is moved out just before its turn. A press queued by a press hook waits for the
    // next frame, but a pause queued there is still delivered in this one.
    auto presses = std::move(presses_);
    presses_.clear();
    for (auto& press : presses) {
        if (Component* target = press.target.get()) guarded(*target, "press", [&] { target->onPress(); });
    }
    auto pauses = std::move(pauses_);
    pauses_.clear();
    for (bool paused : pauses) {
        notifyActive("onApplicationPause", [paused](Component& c) { c.onApplicationPause(paused); });
    }
    auto focusChanges = std::move(focusChanges_);
    focusChanges_.clear();
    for (bool focused : focusChanges) {
        notifyActive("onApplicationFocus", [focused](Component& c) { c.onApplicationFocus(focused); });
    }
}

void Engine::startPending() {
    // Components woken by a start hook go into the emptied list, so they start in the next frame
    // and have no update before that.
    auto pending = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& handle : pending) {
        Component* component = handle.get();
        if (!component || component->started_) continue;
        if (!component->object_->activeInScene()) {
            pendingStart_.push_back(handle);  // starts when its object is next shown
            continue;
        }
        component->started_ = true;
        component->startPending_ = false;
        guarded(*component, "start", [&] { component->start(); });
    }
}

void Engine::runUpdates() {
    // Collect, then call: updates may show, hide or build objects. Destruction waits for
    // the end of the frame, so the pointers stay valid for the whole pass.
    std::vector<Component*> due;
    visitActive([&](GameObject& object) {
        for (std::size_t i = 0; i < object.componentCount(); ++i) {
            Component* c = object.component(i);
            // A component whose start is still pending gets no update.
            if (c->started_) due.push_back(c);
        }
        return true;
    });
    for (Component* component : due) {
        // An earlier update may have hidden the object since the list was made.
        if (!component->object_->activeInScene()) continue;
        guarded(*component, "update", [&] { component->update(); });
    }
}

void Engine::layOut() {
    // Collect, then call, as for the updates: a layout hook is the component's own code.
    // The list keeps its room from frame to frame: this runs every frame over every component.
    std::vector<Component*> due = std::move(layoutDue_);
    due.clear();
    visitActive([&](GameObject& object) {
        // Unlike runUpdates, this does not ask for started_: an object built during this frame's
        // updates is laid out before it is first drawn, and so before its start.
        for (std::size_t i = 0; i < object.componentCount(); ++i) due.push_back(object.component(i));
        return true;
    });
    for (Component* component : due) {
        if (!component->object_->activeInScene()) continue;
        guarded(*component, "layOut", [&] { component->layOut(); });
    }
    layoutDue_ = std::move(due);
}

// Holds the frame until every idle probe is done or marked late. Network probes are given up on
// after their own shorter wait; the others can hold the frame for up to 60 seconds.
void Engine::waitForServices() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto seconds = [](double count) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(count));
    };
    // While the network rests, frames go on without its answers at once.
    const auto networkDeadline = start < networkRestUntil_ ? start : start + seconds(options_.networkWaitSeconds);
    // Asks every probe, without stopping at the first busy one, to keep the flags of all of them
    // current. A late probe no longer holds frames, until it is seen idle and can be waited for
    // again.
    const auto allIdle = [this] {
        bool idle = true;
        for (IdleProbe& probe : idleProbes_) {
            const bool done = probe.idle();
            if (done) probe.late = false;
            if (!done && !probe.late) probe.waitedFor = true;
            idle = idle && (done || probe.late);
        }
        return idle;
    };
    // Bounded: every request has its own timeout, and a stuck service must not hang a run.
    const auto deadline = start + std::chrono::seconds(60);
    auto& signal = WorkSignal::shared();
    for (;;) {
        // Read before looking, so that work finished while the probes run still wakes the wait.
        const auto seen = signal.count();
        if (allIdle()) break;
        if (Clock::now() > networkDeadline) {
            // The answers on their way arrive in later frames; this one goes on without them.
            bool wentOn = false;
            for (IdleProbe& probe : idleProbes_) {
                if (probe.wait == IdleWait::Network && !probe.late && !probe.idle()) {
                    probe.late = true;
                    wentOn = true;
                }
            }
            // A rest starts only from a frame that began outside one, so rests are not prolonged
            // by the frames within them. With a wait of 2 s and a rest of 10 s, one frame waits 2
            // s, those of the next 10 s do not wait for the network, and then one may wait again.
            if (wentOn && start >= networkRestUntil_)
                networkRestUntil_ = Clock::now() + seconds(options_.networkRestSeconds);
            if (allIdle()) break;
        }
        if (Clock::now() > deadline) {
            log_.warning("services still busy after 60 s; the frame goes on");
            break;
        }
        // The web client, the pool and the service threads ring at once; the short timeout
        // is for services that do not.
        signal.waitPast(seen, std::chrono::microseconds(2000));
    }
    // A slow frame says what held it, so that a slow console answer can be traced in the log.
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    std::string held;
    for (IdleProbe& probe : idleProbes_) {
        // The full wait is charged to each probe that was busy, not shared out: two services busy
        // during a 0.5 s wait get 0.5 s each, so the sums can exceed the real time.
        if (probe.waitedFor) probe.waitedSeconds += waited;
        if (probe.waitedFor && waited > options_.slowWaitSeconds) held += (held.empty() ? "" : ", ") + probe.name;
        probe.waitedFor = false;
    }
    // The frame is not counted until runFrame goes on, hence the plus one.
    if (!held.empty()) log_.info("frame {} waited {:.2f} s for {}", time_.frameCount + 1, waited, held);
}

std::map<std::string, double> Engine::serviceWaits() const {
    std::map<std::string, double> waits;
    // Adds up, so probes registered under the same name share one total.
    for (const IdleProbe& probe : idleProbes_) waits[probe.name] += probe.waitedSeconds;
    return waits;
}

void Engine::runFrame() {
    if (options_.waitForServices) waitForServices();
    // Set after the wait and cleared before the frame listeners, so loadSceneNow builds at once
    // when a listener calls it, but is put off inside the frame.
    frameRunning_ = true;
    const double seconds = backend_.beginFrame();
    time_.frameCount += 1;
    time_.unscaledDeltaTime = static_cast<float>(seconds);
    // At a timeScale of 0.5 a frame of 1/60 s advances scaled time by 1/120 s; at 0 scaled time
    // stands still while unscaled time runs on.
    time_.deltaTime = static_cast<float>(seconds * time_.timeScale);
    time_.unscaledTime += seconds;
    time_.time += seconds * time_.timeScale;

    mainThread_.runPending([this](std::string_view what) { log_.error("a main-thread task threw: {}", what); });
    // Input comes before the starts and updates, so they see its effects in the same frame.
    // Routines and timed calls follow the updates, and layout comes last before drawing, to place
    // what all of these changed.
    deliverInput();
    startPending();
    runUpdates();
    scheduler_.resumeDueRoutines();
    scheduler_.runDueCalls();
    layOut();
    backend_.draw(*this);
    scheduler_.resumeEndOfFrameRoutines();
    backend_.present();
    scheduler_.compact();
    destroyPending();
    if (pendingScene_) {
        // The request is cleared before building, so a scene asked for by one of the new scene's
        // awake hooks is kept and loads at the end of the next frame.
        std::string name = std::move(*pendingScene_);
        pendingScene_.reset();
        buildScene(name);
    }
    frameRunning_ = false;
    for (auto& listener : frameListeners_) listener();
}

// The condition is asked before each frame and once after the last, so a maxFrames of 0 only asks,
// and success in the final frame still counts.
bool Engine::runUntil(const std::function<bool()>& done, std::uint64_t maxFrames) {
    for (std::uint64_t i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        runFrame();
    }
    return done();
}

}  // namespace engine
