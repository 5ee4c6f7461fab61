/*
 * Keeps the object tree: links between parents and children, own active flags and attached
 * components. Each change is made to the tree first; then, if the object is live, the engine is
 * told, so that hooks see the new state. On a detached object the same calls only record the
 * change. Parents hold children by unique_ptr, so moving an object means handing over that
 * pointer.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Engine.h"

namespace engine {

GameObject::GameObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject* GameObject::child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

GameObject* GameObject::findChild(std::string_view name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
    }
    return nullptr;
}

GameObject* GameObject::findPath(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty() && at) {
        const auto slash = path.find('/');
        // With no slash left, substr takes the rest. "ScoreList/Score" looks up "ScoreList", then
        // "Score" below it; an empty path gives this object itself.
        const std::string_view part = path.substr(0, slash);
        at = at->findChild(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

GameObject& GameObject::addChild(std::string name) {
    auto object = std::make_unique<GameObject>(*engine_, std::move(name));
    // Stays valid after the moves below, which pass on the pointer and not the object.
    GameObject& ref = *object;
    if (live_) {
        engine_->attach(std::move(object), *this);
    } else {
        object->parent_ = this;
        children_.push_back(std::move(object));
    }
    return ref;
}

void GameObject::setParent(GameObject& parent) {
    // Refused in every build: a cycle would cut the subtree off the scene and leak it.
    if (!parent_) {
        engine_->log().error(
            "'{}' cannot be moved under '{}': it has no parent (a scene's root, or a template's "
            "top object while it is built); nothing was moved",
            name_, parent.name_);
        return;
    }
    // Walks from the new parent up to its root; meeting this object on the way means the move
    // would close a cycle.
    for (const GameObject* at = &parent; at; at = at->parent_) {
        if (at != this) continue;
        engine_->log().error(
            "'{}' cannot be moved under '{}': an object cannot be its own parent or the child "
            "of its own descendant; nothing was moved",
            name_, parent.name_);
        return;
    }
    // Nothing is touched here, so the object keeps its place among its siblings.
    if (&parent == parent_) return;
    // Has to be read before parent_ changes, as the answer depends on the old ancestors.
    const bool wasActive = activeInScene();
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    // Ownership is taken out before the erase; erasing a slot that still owned this object would
    // destroy it in the middle of the call.
    std::unique_ptr<GameObject> self = std::move(*it);
    siblings.erase(it);
    parent_ = &parent;
    parent.children_.push_back(std::move(self));
    if (!live_) return;
    const bool isActive = activeInScene();
    if (isActive && !wasActive) engine_->activateTree(*this);
    if (!isActive && wasActive) engine_->deactivateTree(*this);
}

std::size_t GameObject::siblingIndex() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return i;
    }
    return 0;
}

bool GameObject::activeInScene() const {
    for (const GameObject* at = this; at; at = at->parent_) {
        if (!at->activeSelf_) return false;
    }
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    const bool wasActive = activeInScene();
    activeSelf_ = active;
    if (!live_) return;
    // Under an inactive ancestor both answers are false, so only the flag changes and no hooks
    // run.
    const bool isActive = activeInScene();
    if (isActive && !wasActive) engine_->activateTree(*this);
    if (!isActive && wasActive) engine_->deactivateTree(*this);
}

void GameObject::destroy() { engine_->requestDestroy(*this); }

void GameObject::keepAcrossScenes() { engine_->keepAcrossScenes(*this); }

void GameObject::attachComponent(std::unique_ptr<Component> component) {
    // Set before the engine is told, since hooks may run during that call and need their object.
    component->object_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    if (live_) engine_->attachComponent(*this, ref);
}

}  // namespace engine
