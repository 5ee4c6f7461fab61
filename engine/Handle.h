#pragma once
// Handles: references between scene objects and components that read as none once their
// target is destroyed. Components and objects never keep raw pointers to each other
// across frames; they keep a Handle.

#include <cassert>
#include <memory>
#include <type_traits>

namespace engine {

/// The flag a tracked thing lowers when it dies; handles share it. Main thread only.
struct LifeToken {
    bool alive = true;
};

/// Base of everything a Handle can point at. Not copyable: identity matters.
class Tracked {
public:
    Tracked() : token_(std::make_shared<LifeToken>()) {}
    virtual ~Tracked() { token_->alive = false; }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    /// The shared flag that handles watch.
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

private:
    std::shared_ptr<LifeToken> token_;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : target_(target) {
        if (target) token_ = target->lifeToken();
    }
    Handle(T& target) : Handle(&target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : token_(other.token()), target_(other.get()) {
        if (!target_) token_.reset();
    }

    /// The target, or nullptr once it has been destroyed (or for an empty handle).
    T* get() const { return token_ && token_->alive ? target_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* target = get();
        assert(target && "Handle used after its target was destroyed: test the handle first");
        return target;
    }
    T& operator*() const { return *operator->(); }
    bool operator==(const Handle& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() {
        token_.reset();
        target_ = nullptr;
    }
    const std::shared_ptr<LifeToken>& token() const { return token_; }

private:
    std::shared_ptr<LifeToken> token_;
    T* target_ = nullptr;
};

}  // namespace engine
