#pragma once
// A component: behaviour attached to a scene object. The engine calls its hooks:
//
//   awake        once, when its object is first active in the scene (at instantiation
//                if active then, otherwise at its first activation)
//   onEnable     every time its object becomes active in the scene
//   start        once, before its first update, after the awake of everything built in
//                the same step
//   update       every frame while its object is active in the scene
//   onDisable    every time its object stops being active in the scene
//   onDestroy    once, when it is destroyed (only if it was awake)
//   onApplicationPause   when the application goes to the background or comes back
//   onApplicationFocus   when the game's window loses the player's focus (another window
//                        in front, minimised) or gets it back
//   onPress      when a press queued for it is delivered (frame step 2; buttons take it)
//   layOut       every frame before drawing, in scene order, while its object is active
//                in the scene: a layout element places its object's children
//
// A hook that throws is logged and the game goes on.

#include <functional>
#include <string>
#include <string_view>

#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine {

class Catalog;
class Engine;
class GameObject;

class Component : public Tracked {
public:
    ~Component() override = default;

    /// The object this component is attached to; it owns the component.
    GameObject& gameObject() const { return *object_; }
    Engine& engine() const;

    /// Start a routine on this component: it runs at once up to its first wait. Refused
    /// with a log line when the object is not active in the scene.
    void startRoutine(std::string name, Routine routine);
    /// Stop every routine of that name on this component (also the one that is calling).
    void stopRoutine(std::string_view name);
    void stopAllRoutines();
    bool isRoutineRunning(std::string_view name) const;

    /// Call `call` after `delay` seconds of scaled time, then every `period` seconds, until
    /// cancelled or the component is destroyed.
    void invokeRepeating(std::string name, std::function<void()> call, double delay, double period);
    void cancelInvoke(std::string_view name);
    bool isInvoking(std::string_view name) const;

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationFocus(bool /*focused*/) {}
    virtual void onPress() {}
    virtual void layOut() {}
    /// The player's language changed (Engine::setCatalog), from `previous` (none = English);
    /// called on every live component, active or not, in scene order.
    virtual void onLanguageChange(const Catalog* /*previous*/) {}

private:
    friend class Engine;
    friend class GameObject;

    GameObject* object_ = nullptr;
    bool awoken_ = false;
    bool enabled_ = false;  // onEnable ran and onDisable has not yet
    bool started_ = false;
    bool startPending_ = false;
};

}  // namespace engine
