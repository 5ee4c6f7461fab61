#pragma once
// A scene object: a name, an optional tag, a parent, ordered children, components, and
// an own active flag. It is active in the scene when it and all its ancestors are.
// A parent owns its children and an object owns its components. Objects are built
// detached (a template's or a scene's content) and become live when the engine attaches
// them; hooks run only for live objects.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Geometry.h"
#include "engine/Handle.h"

namespace engine {

class Engine;

class GameObject : public Tracked {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    Engine& engine() const { return *engine_; }

    /// Layout rectangle relative to the parent, in logical units.
    Rect rect;
    /// Drawn scaled by this about the centre of `rect`, children with it (a tile's flip
    /// narrows it to an edge). Only the drawing: layout, presses and the focus ring keep
    /// `rect`. A text keeps its font size and wraps inside the scaled box.
    Vec2 scale{1, 1};

    // --- hierarchy ------------------------------------------------------------------
    GameObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t index) const;
    /// The direct child of that name, active or not; nullptr when there is none.
    GameObject* findChild(std::string_view name) const;
    /// A descendant by a slash path of names ("ScoreList/Score"), inactive ones too.
    GameObject* findPath(std::string_view path) const;
    /// A new child at the end of the children. On a live object it is live at once.
    GameObject& addChild(std::string name);
    /// Move this object under another parent, at the end of its children. Refused with an
    /// error line, the tree unchanged, when `parent` is this object or one of its
    /// descendants, or when this object has no parent.
    void setParent(GameObject& parent);
    /// The index of this object among its parent's children.
    std::size_t siblingIndex() const;

    // --- activity -------------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    bool activeInScene() const;
    /// Show or hide: runs the activation hooks of everything whose activity changes.
    void setActive(bool active);
    bool isLive() const { return live_; }
    /// Destroy this object and its children at the end of the frame.
    void destroy();
    bool isPendingDestroy() const { return pendingDestroy_; }
    /// Keep this root object when a new scene is loaded.
    void keepAcrossScenes();

    // --- components -----------------------------------------------------------------
    /// Attach a new component, owned by this object. On a live object that is active in
    /// the scene its awake and onEnable run before this returns.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attachComponent(std::move(component));
        return ref;
    }
    /// The first component of type T (or derived) on this object; nullptr when none.
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    /// The first component of type T on this object or its descendants, active or not.
    template <class T>
    T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (const auto& child : children_) {
            if (auto* t = child->getComponentInChildren<T>()) return t;
        }
        return nullptr;
    }
    std::size_t componentCount() const { return components_.size(); }
    Component* component(std::size_t index) const { return components_[index].get(); }

private:
    friend class Engine;
    void attachComponent(std::unique_ptr<Component> component);

    Engine* engine_;
    std::string name_;
    std::string tag_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool live_ = false;
    bool pendingDestroy_ = false;
};

}  // namespace engine
