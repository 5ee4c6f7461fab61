#pragma once
// The engine: owns the scene, runs frames, and offers the services the game's
// controllers use (time, random, log, folders, templates, scene loading, the main-thread
// queue). The game receives everything through this one object; the engine knows
// nothing of the game, nor of any UI element: elements take part in a frame through the
// hooks of Component (a press, the layout step). Routines and repeating timed calls are
// kept by the engine's Scheduler.
//
// One frame, in order:
//   1. run what other threads posted to the main-thread queue
//   2. deliver input (button presses), application pause/resume and window focus changes
//   3. start hooks of components that have not started
//   4. per-frame updates, in scene order
//   5. resume routines whose waits are over; run due repeating calls
//   6. lay out (every component's layOut hook, in scene order), draw; resume end-of-frame
//      routines; present
//   7. carry out deferred destruction; carry out a pending scene load
//
// Main thread only, except mainThread().post().

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AssetReader.h"
#include "engine/Backend.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/Paths.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"

namespace engine {

class Catalog;
class Preferences;
class WebClient;

/// Fills a fresh scene: creates its root objects under `sceneRoot`.
using SceneBuilder = std::function<void(GameObject& sceneRoot)>;
/// Fills a fresh copy of a template: `root` is the copy's top object, still detached.
using TemplateBuilder = std::function<void(GameObject& root)>;

/// What a frame waits for (see EngineOptions::waitForServices).
enum class IdleWait {
    /// Work on this machine (a disk flush, a decode): waited for, up to a minute.
    Local,
    /// An answer over the network: waited for briefly (networkWaitSeconds); one that is late
    /// is not waited for again until its service is idle once more, and after a late one no
    /// network answer is waited for during networkRestSeconds, so frames, and the console's
    /// answers, keep their pace whatever the network does.
    Network,
};

struct EngineOptions {
    Paths paths;
    std::optional<std::uint64_t> seed;  ///< random seed; none = seeded from the device
    /// Start each frame only once the services are idle (see addIdleProbe). Headless frames
    /// take no real time, so without this a download would seem to last for ever; with it,
    /// a script or a test sees every answer in the frame after it arrived, run after run.
    bool waitForServices = false;
    /// Where the shipped assets are read from; none = the files of `paths.streamingAssets`.
    std::shared_ptr<const AssetReader> assets;
    /// How long a frame waits for network answers before it goes on without them.
    double networkWaitSeconds = 0.5;
    /// After a frame went on without a network answer, how long later frames do not wait for
    /// any: requests that start one after another on a slow link would otherwise each hold
    /// a frame, and one console command would meet several of them in turn.
    double networkRestSeconds = 1.0;
    /// A frame whose wait took longer than this says in the log what it waited for.
    double slowWaitSeconds = 0.25;
};

class Engine {
public:
    Engine(Backend& backend, Log& log, EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- services ---------------------------------------------------------------------
    Log& log() { return log_; }
    const Paths& paths() const { return options_.paths; }
    /// The shipped assets, read by name.
    const AssetReader& assets() const { return *options_.assets; }
    Random& random() { return random_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    /// The local preference store, kept in the data folder as "prefs.json"; opened on first use.
    Preferences& preferences();
    /// Web requests (http, https, file) on worker threads; started on first use.
    WebClient& web();
    Backend& backend() { return backend_; }
    const Time& time() const { return time_; }
    /// 0 stops scaled time: timed waits and repeating calls hold; updates still run.
    void setTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
    /// Every text is drawn this many times its own size (the player's text-size setting);
    /// the renderer still keeps each text inside its element. 1 unless set; at least 0.5.
    float textScale() const { return textScale_; }
    void setTextScale(float scale) { textScale_ = scale < 0.5f || !(scale == scale) ? 1.0f : scale; }

    // --- the player's language ----------------------------------------------------------
    /// Texts are written in English; a catalog translates them. Setting one (none = English)
    /// translates anew every text and placeholder that keeps its English source, shown or
    /// not, unless something has changed it since it was translated.
    void setCatalog(std::shared_ptr<const Catalog> catalog);
    const Catalog* catalog() const { return catalog_.get(); }
    /// `english` in the player's language; itself when the catalog has no translation.
    std::string translate(std::string_view english) const;
    /// The form of `one` / `many` for `n` in the player's language; in English `one` for 1,
    /// `many` otherwise. The caller puts the number in ("{}" stays as written).
    std::string translatePlural(std::string_view one, std::string_view many, unsigned long n) const;

    // --- scenes and templates -----------------------------------------------------------
    void registerScene(std::string name, SceneBuilder builder);
    /// Load a scene by name at the end of this frame. Unknown names are logged and ignored.
    void loadScene(std::string_view name);
    /// Build the scene now (start-up, tests); the next frame starts its components.
    /// Asked during a frame, it loads at the end of that frame instead, like loadScene.
    bool loadSceneNow(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }
    bool hasScene(std::string_view name) const { return scenes_.count(std::string(name)) > 0; }

    /// Register a template by path ("Prefabs/Grid/Grid6x5"); lookups ignore letter case.
    void registerTemplate(std::string path, TemplateBuilder builder);
    bool hasTemplate(std::string_view path) const;
    /// Build a fresh copy of the template as the last child of `parent` (the scene root
    /// when null) and run its awake hooks. Empty handle, with a log line, when unknown.
    Handle<GameObject> instantiate(std::string_view path, GameObject* parent = nullptr);

    // --- objects ------------------------------------------------------------------------
    /// A new live, active object at the end of `parent`'s children (the scene root when null).
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    /// The first object in scene order, active in the scene, with that name.
    GameObject* find(std::string_view name) const;
    /// Every object matching a slash path of names, matched from any depth:
    /// "SettingPanel/Home" finds each "Home" whose parent is "SettingPanel".
    std::vector<GameObject*> findAllByPath(std::string_view path, bool activeOnly) const;
    /// The first component of type T in scene order on an object active in the scene.
    template <class T>
    T* findComponent() const {
        T* found = nullptr;
        visitActive([&](GameObject& object) {
            found = object.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    /// Every component of type T on objects active in the scene, in scene order.
    template <class T>
    std::vector<T*> findComponents() const {
        std::vector<T*> all;
        visitActive([&](GameObject& object) {
            for (std::size_t i = 0; i < object.componentCount(); ++i) {
                if (auto* t = dynamic_cast<T*>(object.component(i))) all.push_back(t);
            }
            return true;
        });
        return all;
    }
    /// Visit objects active in the scene in scene order (survivors last) until `visit`
    /// answers false.
    void visitActive(const std::function<bool(GameObject&)>& visit) const;
    /// Visit every live object, active or not, in scene order.
    void visitAll(const std::function<bool(GameObject&)>& visit) const;
    GameObject& sceneRoot() { return *sceneRoot_; }
    GameObject& survivorRoot() { return *survivorRoot_; }

    // --- input --------------------------------------------------------------------------
    /// Deliver a press to `target` (a button) in step 2 of the next frame, through its
    /// onPress hook; nothing happens if it is destroyed by then.
    void queuePress(Component& target);
    /// Deliver the application pause (true) or resume (false) notification next frame.
    void queueApplicationPause(bool paused);
    /// Deliver the window's loss (false) or return (true) of the player's focus next frame,
    /// after any pause notification queued with it.
    void queueFocusChange(bool focused);

    /// Call `listener` with the button's object each time the keyboard focus moves to
    /// another button (a spoken game says its label). Listeners stay for the engine's life.
    void addFocusListener(std::function<void(GameObject&)> listener) { focusListeners_.push_back(std::move(listener)); }
    /// Call `listener` each time the player asks by key where things stand.
    void addStatusListener(std::function<void()> listener) { statusListeners_.push_back(std::move(listener)); }
    /// Called by the keyboard focus: tells the focus listeners, in the order they were added.
    void keyboardFocusMoved(GameObject& focused);
    /// Called by the keyboard focus: tells the status listeners.
    void keyboardStatusAsked();

    // --- frames -------------------------------------------------------------------------
    /// Tell the engine how to see that a service has no work in flight (see
    /// EngineOptions::waitForServices). The probe is called from the main thread.
    /// `name` says what it waits for in the log line of a frame that waited long.
    void addIdleProbe(std::function<bool()> probe, IdleWait wait = IdleWait::Local, std::string name = "a service") {
        idleProbes_.push_back({std::move(probe), wait, std::move(name), false, false});
    }
    /// How long frames have waited so far while each service was busy, by the probes' names
    /// (a wait for two services counts for both). For the console's log of a slow answer.
    std::map<std::string, double> serviceWaits() const;
    /// Call `listener` at the very end of every frame (the app polls its services there).
    void addFrameListener(std::function<void()> listener) { frameListeners_.push_back(std::move(listener)); }
    void runFrame();
    void runFrames(std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i) runFrame();
    }
    /// Run frames until `done` answers true or `maxFrames` ran; whether it became true.
    bool runUntil(const std::function<bool()>& done, std::uint64_t maxFrames);
    /// The drawn frame of the last runFrame, read back at its end; nullptr when none.
    std::shared_ptr<Picture> lastFrame() { return backend_.readScreen(); }

private:
    friend class Component;
    friend class GameObject;

    struct Press {
        Handle<Component> target;
    };

    std::unique_ptr<GameObject> newDetached(std::string name);
    void attach(std::unique_ptr<GameObject> object, GameObject& parent);
    void activateTree(GameObject& top);
    void deactivateTree(GameObject& top);
    void attachComponent(GameObject& object, Component& component);
    void wakeComponent(Component& component);
    void teardown(GameObject& object);
    void requestDestroy(GameObject& object);
    void keepAcrossScenes(GameObject& object);

    void deliverInput();
    void notifyActive(const char* hook, const std::function<void(Component&)>& notify);
    void startPending();
    void runUpdates();
    void layOut();
    void destroyPending();
    void waitForServices();
    void buildScene(const std::string& name);
    template <class F>
    void guarded(const Component& component, const char* hook, F&& call);

    Backend& backend_;
    Log& log_;
    std::vector<std::function<void(GameObject&)>> focusListeners_;
    std::vector<std::function<void()>> statusListeners_;
    EngineOptions options_;
    Random random_;
    MainThreadQueue mainThread_;
    Time time_;
    Scheduler scheduler_{time_, log_};  // after time_ and log_, which it reads
    float textScale_ = 1;
    std::shared_ptr<const Catalog> catalog_;

    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<WebClient> web_;
    std::map<std::string, SceneBuilder> scenes_;
    std::map<std::string, TemplateBuilder> templates_;  // keyed by lower-case path
    std::map<std::string, std::string> templatePaths_;  // lower-case path -> path as registered
    std::string sceneName_;
    std::optional<std::string> pendingScene_;

    std::unique_ptr<GameObject> sceneRoot_;
    std::unique_ptr<GameObject> survivorRoot_;
    std::vector<Handle<GameObject>> pendingDestroy_;
    std::vector<Handle<Component>> pendingStart_;
    std::vector<Press> presses_;
    std::vector<bool> pauses_;
    std::vector<bool> focusChanges_;

    std::vector<Component*> layoutDue_;  // only during layOut; kept for its capacity
    std::vector<std::function<void()>> frameListeners_;
    struct IdleProbe {
        std::function<bool()> idle;
        IdleWait wait;
        std::string name;
        bool late;                 // a network answer that did not come in time: not waited for until idle
        bool waitedFor;            // found busy during this frame's wait
        double waitedSeconds = 0;  // all frames' waits while it was busy
    };
    std::vector<IdleProbe> idleProbes_;
    std::chrono::steady_clock::time_point networkRestUntil_{};
    bool frameRunning_ = false;
};

}  // namespace engine
