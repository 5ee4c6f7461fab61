#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/ui/Image.h"

namespace engine {
class Picture;
}

/// The mode's character picture and logo, set when its object starts. "NoTimeLimit"
/// keeps what the scene shows.
class PlayerImageSetting : public engine::Component {
public:
    std::shared_ptr<engine::Picture> timePlayer;
    std::shared_ptr<engine::Picture> movesPlayer;
    std::shared_ptr<engine::Picture> timeLogo;
    std::shared_ptr<engine::Picture> moveLogo;
    engine::Handle<engine::Image> playerImage;
    engine::Handle<engine::Image> screenlogo;

protected:
    void start() override;
};
