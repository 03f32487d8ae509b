#pragma once
// The in-game screen; it owns its world from then on and steps it, turns the
// mouse, the keys (through its input manager) and the hot-bar keys into
// the player's control, and draws the world with the two-dimensional layer
// over it: crosshair, chat lines, typing indicator, the hot bar and the
// open panel. Panels shown over the game (escape menu, chat, the player's
// panels) are its one root widget, the overlay. It is left through the
// shutdown screen, which saves and purges the world.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/BoundingBox.h"
#include "core/fixed.h"
#include "gui/StandardLerping.h"

#include "render/AudioSource.h"
#include "render/LightingStage.h"
#include "render/world/PlayerLooks.h"
#include "screens/InputManager.h"
#include "screens/WidgetDisplay.h"

class ChunkWindow;
class FrameDrawer;
class Material;
class Model;
class WorldGraphics;
class World;
class Player;
class GuiPainter;
namespace Vk {
class DescriptorSetLayout;
}

class WorldDisplay : public WidgetDisplay {
public:
    WorldDisplay(std::shared_ptr<World> world, std::shared_ptr<Player> player);
    ~WorldDisplay() override;

    // The world, then the two-dimensional layer; nothing without a player.
    void draw(GraphicsContext& context) override;
    // One world step, then the drift of the view.
    void update() override;
    // Deferred deletions, the mouse mode, a fatal world error (which ends
    // play through the shutdown screen and an "Error" message), the world's
    // per-frame call, a requested close of the overlay, the player's control
    // while a panel is open, and the audio listener.
    void fastUpdate() override;
    // The input manager first, then looking, the hot bar, digging and using,
    // Escape and the chat keys; the rest to the overlay. A panel of the
    // player's controller that the event opened shows at once, for the events
    // after it.
    void onEvent(SDL_Event& event) override;
    // Leaves the world: it is closed, and the shutdown screen takes this
    // screen's place, saving and purging the world before it goes.
    void onQuit() override;

    // Closes the overlay at the next fastUpdate, so a panel never deletes itself
    // from its own handler.
    void requestGuiClose() { m_guiCloseRequested = true; }
    bool inThirdPersonView() const { return m_thirdPerson; }

    // The two-dimensional layer over the world, in the GUI pass the painter
    // is in.
    void drawOverlays(GuiPainter& ctx);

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
    // The icons' slab models (getMaterialModel); released with the objects above.
    static std::unordered_map<const Material*, std::shared_ptr<Model>> materialModels;

    const std::shared_ptr<World>& getWorld() const { return world; }
    const std::shared_ptr<Player>& getPlayer() const { return player; }
    InputManager& getInputManager() { return m_inputManager; }
    // The light sources of the world's blocks and entities.
    LightingStage& getLightingStage() { return *lighting; }
    // The object of type T the screen keeps under the key for as long as it
    // lives (across rebuilds of its graphics objects), made by T's default
    // constructor on first use. Another type under a key that holds one is
    // a programming error: std::bad_any_cast.
    template <typename T>
    std::shared_ptr<T> getSessionObject(const std::string& key) {
        auto found = m_sessionObjects.find(key);
        if (found != m_sessionObjects.end()) return std::any_cast<std::shared_ptr<T>>(found->second);
        auto made = std::make_shared<T>();
        m_sessionObjects.emplace(key, made);
        return made;
    }
    static constexpr const char* lightSessionKey = "/renderer/light-sources";
    // The light pool the screen's lighting stages share: its session object
    // under lightSessionKey.
    std::shared_ptr<LightingStage::Session> getLightSession() {
        return getSessionObject<LightingStage::Session>(lightSessionKey);
    }
    // The window onto the world (owned by the world); null without a player.
    ChunkWindow* getChunkWindow() const { return chunkWindow; }
    // The HUD widgets, built on the first frame drawn with a player: the hot
    // bar, then the gadgets of equipment slots 0 to 6.
    const std::vector<std::unique_ptr<Widget>>& getHudWidgets() const { return m_hudWidgets; }
    // The frame drawer of the context's current frame slot; null before the
    // world's graphics objects exist.
    FrameDrawer* getFrameDrawer() const;
    WorldGraphics* getGraphics() const { return graphics.get(); }
    // Models drawn into the frame being recorded, through its frame drawer.
    // An icon as a voxel slab (one voxel deep, made on first use) spinning
    // at a position relative to the eye, or placed by a transform.
    void drawMeshedIcon(GraphicsContext& context, const Material& icon, const glm::vec3& position);
    void drawMeshedIconFlat(GraphicsContext& context, const Material& icon, const glm::mat4& transform);
    // A model stretched over a world box (grown by 0.0001 on every side).
    void drawModelInBox(GraphicsContext& context, const Model& model, const BoundingBox<fixed>& box);
    // The models of the players drawn on this screen.
    PlayerLooks& getPlayerLooks() { return playerLooks; }
    // The HUD's stomach: the foods stacked upward at the right edge, the
    // first sinking as it is digested, over the avatar square whose colour
    // eases to red when starving, flashes amber on odd seconds with one food
    // left, and is black otherwise.
    void drawFoodBar(GuiPainter& ctx);
    // The slab model of an icon, made once per material for the life of the
    // process (every screen shares it); null while the icon has no pixels, or
    // once maxMaterialModels icons have models.
    static const std::shared_ptr<Model>& getMaterialModel(const Material& icon);
    // Far more than the game's icons: what a stray caller could add is bounded.
    static constexpr size_t maxMaterialModels = 1024;

    // The lighting stage of the current screen when it is an in-game screen,
    // else null; what entities reach through clientServices.worldLighting.
    static ILightingStage* currentLighting();

    // "hh:mm:ss" of a tick of the day, a tick a second; tick 0 is 06:00:00.
    static std::string formatTimeOfDay(int tick);

    // The line being typed in the chat overlay.
    const std::string& getChatDraft() const { return m_chatDraft; }
    bool isChatOverOverlay() const { return m_chatOverOverlay; }
    bool isDebugOverlayShown() const { return m_showDebugOverlay; }
    bool isPlayerListShown() const { return m_showPlayerList; }
    int getGpuDebugMode() const { return m_gpuDebugMode; }
    const glm::mat4& getDriftRotation() const { return m_driftRotation; }
    // The rain ambience: loops all through play, as loud as the world's rain.
    const AudioSource& getRainSound() const { return m_rainSound; }

    // Lines sent from the chat box are remembered up to this many.
    static constexpr size_t maxChatHistory = 15;
    // Pitch is held within this of straight up and down.
    static constexpr double maxPitch = 1.57075;

private:
    friend class InputManager;

    // Every event as SDL reads it, before the next one is read: the chat key
    // switches text input on (the screen given is this one).
    static void onEventRead(void* screen, const SDL_Event& event);
    // onEvent's routing.
    void handleEvent(SDL_Event& event);
    // The overlay shows the panel of the player's GUI controller while one is
    // attached and no other overlay is open, and stops showing it once none is.
    void followControllerPanel();
    // Opens (or with null closes) the overlay; the mouse is centred when a
    // panel opens over the game.
    void setOverlayWidget(Widget* widget, bool chatOverOverlay);
    void openChatOverlay();
    // The chat field's Enter.
    void sendChatDraft();
    // The HUD widgets (the hot bar), built on the first frame.
    void buildHudWidgets();
    // The one place the world itself is drawn.
    void drawWorld(GraphicsContext& context);
    void drawChatLines(GuiPainter& ctx, bool faded);
    // The debug overlay's two texts: the statistics at the top left, and
    // (developer mode, a block hit within 8 blocks) the looked-at block's at
    // the top right.
    void drawDebugOverlay(GuiPainter& ctx);
    // "Online players:" and a line per player, on a remote world.
    void drawPlayerList(GuiPainter& ctx);

    // First, so that they go last.
    std::map<std::string, std::any> m_sessionObjects;
    std::shared_ptr<World> world;
    std::shared_ptr<LightingStage> lighting;
    ChunkWindow* chunkWindow = nullptr;
    std::shared_ptr<Player> player;
    std::vector<std::unique_ptr<Widget>> m_hudWidgets;
    bool m_guiCloseRequested = false;
    std::unique_ptr<WorldGraphics> graphics;
    PlayerLooks playerLooks;
    // Eases in time, not per frame: the same at every frame rate.
    StandardLerping<glm::vec4> m_foodBarColor;
    bool m_thirdPerson = false;
    bool m_showDebugOverlay = false;
    bool m_showPlayerList = false;
    bool m_chatOverOverlay = true;
    std::string m_chatDraft;
    AudioSource m_rainSound{true};
    int m_gpuDebugMode = 0;
    int m_debugSpecularValue = 127;
    bool m_debugSpecular = false;
    int m_debugRefractValue = 26;
    bool m_debugRefract = false;
    glm::mat4 m_driftRotation{1.0f};
    glm::vec2 m_driftAngles{0.00017453292f, 0.00017453292f};
    glm::vec2 m_driftTarget{0.00017453292f, 0.00017453292f};
    uint32_t m_driftStamp = 0;
    InputManager m_inputManager{*this};
};
