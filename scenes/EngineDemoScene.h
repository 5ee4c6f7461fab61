#pragma once

namespace engine {
class Engine;
}

namespace scenes {

/// "EngineDemo": a small scene of panels, buttons, a bar and a counter. It shows the
/// engine at work without the game's stores, and is the console's own test scene.
void registerEngineDemoScene(engine::Engine& engine);

}  // namespace scenes
