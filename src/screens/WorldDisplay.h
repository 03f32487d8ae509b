#pragma once
// The in-game screen; it owns its world from then on and steps it. Panels
// shown over the game (the escape menu) are its one root widget, the overlay.
#include <memory>

#include "render/LightingStage.h"
#include "screens/WidgetDisplay.h"

class ChunkWindow;
class FrameDrawer;
class WorldGraphics;
class World;
class Player;
namespace Vk {
class DescriptorSetLayout;
}

class WorldDisplay : public WidgetDisplay {
public:
    WorldDisplay(std::shared_ptr<World> world, std::shared_ptr<Player> player);
    ~WorldDisplay() override;

    void draw(GraphicsContext& context) override;
    void update() override;
    // Closes the overlay when that was asked for, then the world's per-frame call.
    void fastUpdate() override;
    // Escape (with no popup open) opens the escape menu, or closes the open overlay.
    void onEvent(SDL_Event& event) override;
    // Leaves the world: it is closed, and the shutdown screen takes this screen's place.
    void onQuit() override;

    // Closes the overlay at the next fastUpdate, so a panel never deletes itself
    // from its own handler.
    void requestGuiClose() { m_guiCloseRequested = true; }

    // Creates the graphics objects every in-game screen shares (the loading
    // screen calls it before any model is made); nothing without a graphics
    // context.
    static void initStaticObjects();
    // Drops them again (the device is idle and going away).
    static void releaseStaticObjects();
    // Set layouts of every model: a world model's storage buffer (vertex
    // stage), and a model's voxels (vertex and fragment stages).
    static std::shared_ptr<Vk::DescriptorSetLayout> worldModelDescriptorSetLayout;
    static std::shared_ptr<Vk::DescriptorSetLayout> modelDescriptorSetLayout;

    const std::shared_ptr<World>& getWorld() const { return world; }
    const std::shared_ptr<Player>& getPlayer() const { return player; }
    // The light sources of the world's blocks and entities.
    LightingStage& getLightingStage() { return *lighting; }
    // The window onto the world (owned by the world); null without a player.
    ChunkWindow* getChunkWindow() const { return chunkWindow; }
    // The frame drawer of the context's current frame slot; null before the
    // world's graphics objects exist.
    FrameDrawer* getFrameDrawer() const;
    WorldGraphics* getGraphics() const { return graphics.get(); }
    // The lighting stage of the current screen when it is an in-game screen,
    // else null; what entities reach through clientServices.worldLighting.
    static ILightingStage* currentLighting();

private:
    std::shared_ptr<World> world;
    std::shared_ptr<LightingStage::Session> lightSession;
    std::shared_ptr<LightingStage> lighting;
    ChunkWindow* chunkWindow = nullptr;
    std::shared_ptr<Player> player;
    bool m_guiCloseRequested = false;
    std::unique_ptr<WorldGraphics> graphics;
};
