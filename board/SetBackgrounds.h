#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace engine {
class Picture;
}

/// The board panel's background, chosen when its object starts: "LimitedTries" has a
/// picture of its own drawn once, stretched; the other modes a colour pattern, tiled,
/// chosen by the tag of the object that carries this component.
class SetBackgrounds : public engine::Component {
public:
    engine::Handle<engine::GameObject> uiPanel;
    std::shared_ptr<engine::Picture> blue_bg;
    std::shared_ptr<engine::Picture> green_bg;
    std::shared_ptr<engine::Picture> orange_bg;
    std::shared_ptr<engine::Picture> purple_bg;
    std::shared_ptr<engine::Picture> limitedTries_bg;

protected:
    void start() override;

private:
    void SetBg();
};
