/*
 * Runs a world that is being played: steps it, turns input into player control, draws it and
 * leaves it. update makes the fixed world step, while fastUpdate handles fatal errors, the
 * controller panel and deferred closing of the overlay. Input goes to the input manager first,
 * then to the game or the open overlay, depending on whether a root widget is set. A frame records
 * the world first and the HUD, chat and overlay over it. The world owns the chunk window, so the
 * screen keeps a plain pointer to it, and leaving hands the world on to a shutdown screen.
 */
#include "screens/WorldDisplay.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "World/World.h"
#include "blocks/Block.h"
#include "core/Async.h"
#include "core/AverageTimeTracker.h"
#include "core/Format.h"
#include "core/KelmorvaneClient.h"
#include "core/KelmorvaneSession.h"
#include "core/Log.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "core/Vec.h"
#include "items/ItemRegistry.h"
#include "entities/Player.h"
#include "controllers/ControllerChannel.h"
#include "controllers/GadgetController.h"
#include "gui/Builder.h"
#include "gui/ControllerViews.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/GuiControllerView.h"
#include "gui/ItemDrawing.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/Widget.h"
#include "gui/widgets/ChatTextField.h"
#include "gui/widgets/EmojiButton.h"
#include "gui/widgets/ItemView.h"
#include "gui/widgets/Label.h"
#include "net/RemoteWorld.h"
#include "platform/Clock.h"
#include "platform/SdlKeycodes.h"
#include "render/AudioManager.h"
#include "render/ContextGuiBackend.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "render/vk/DescriptorSetLayout.h"
#include "render/vk/Device.h"
#include "render/BlockLoadingTasks.h"
#include "render/vk/Swapchain.h"
#include "render/world/ChunkWindow.h"
#include "render/world/Cubemap.h"
#include "render/world/FrameDrawer.h"
#include "render/world/Model.h"
#include "render/world/VoxelSpriteRenderer.h"
#include "render/world/WorldGraphics.h"
#include "screens/EscapeMenu.h"
#include "screens/InputAction.h"
#include "screens/MessageDisplay.h"
#include "screens/ShutdownDisplay.h"

std::shared_ptr<Vk::DescriptorSetLayout> WorldDisplay::worldModelDescriptorSetLayout;
std::shared_ptr<Vk::DescriptorSetLayout> WorldDisplay::modelDescriptorSetLayout;
// Keyed by the material's address, so a material must stay where it is for as long as its entry is
// here.
std::unordered_map<const Material*, std::shared_ptr<Model>> WorldDisplay::materialModels;

namespace {

// That no more icons are made into models is said once until the models are released.
bool materialModelsFullLogged = false;

// A fully transparent panel used for its size alone. It comes back without an owner, so the caller
// has to put it into a widget tree.
Widget* worldDisplaySpacer(int width, int height) { return new Panel(glm::ivec2(width, height), glm::vec4(0.0f)); }

void worldDisplaySetRelativeMouse(bool on) {
    if (GraphicsContext::instance) GraphicsContext::instance->setRelativeMouseMode(on);
}

// Seeded once on first use and shared by all screens of the process, so a new screen continues the
// sequence instead of restarting it.
std::mt19937& worldDisplayDriftRandom() {
    static std::mt19937 random(std::random_device{}());
    return random;
}

// Goes through double and ends in float, which is coarse far from the origin. It serves the audio
// listener; drawing subtracts the eye position in fixed point first.
glm::vec3 worldDisplayToFloat(const fixed3& v) {
    return {static_cast<float>(double(v.x)), static_cast<float>(double(v.y)), static_cast<float>(double(v.z))};
}

} // namespace

// The parameters hide the members of the same name and are empty once moved from, so the body must
// reach the members through this->.
WorldDisplay::WorldDisplay(std::shared_ptr<World> world, std::shared_ptr<Player> player)
    : world(std::move(world)), player(std::move(player)) {
    // Made before the chunk window, which takes it. getLightSession puts the light pool into
    // m_sessionObjects, a member declared first and so already constructed here.
    lighting = std::make_shared<LightingStage>(getLightSession());
    if (this->player) {
        // The plain pointer is taken before the unique_ptr is moved into the world. The world is
        // told that the window is ready only after it has the window.
        auto window = std::make_unique<ChunkWindow>(*this->world, this->player, lighting);
        chunkWindow = window.get();
        this->world->setChunkWindow(std::move(window));
        this->world->onWindowInitDone();
    }
    // Silent before the sound is set, so nothing is heard until update copies the rain intensity
    // into the gain.
    m_rainSound.setGain(0.0f);
    m_rainSound.setSound(Sound::rain);
    // Registered with this object's address, so the destructor has to remove the same function and
    // pointer pair.
    sdl::watchEvents(&WorldDisplay::onEventRead, this);
}

WorldDisplay::~WorldDisplay() {
    // Removed before anything is torn down, so no event callback can reach a half-destroyed
    // screen.
    sdl::unwatchEvents(&WorldDisplay::onEventRead, this);
    worldDisplaySetRelativeMouse(false);
    // A frame still in flight may read the screen's models, lights and
    // targets: none of them goes before the device is done.
    if (GraphicsContext::instance) GraphicsContext::instance->getDevice()->waitIdle();
    // Widgets of this screen are not drawn again; the panels' widgets go first.
    m_hudWidgets.clear();
}

// There is one drawer per frame slot, so the result changes from frame to frame and should be
// fetched anew rather than kept.
FrameDrawer* WorldDisplay::getFrameDrawer() const {
    GraphicsContext* context = GraphicsContext::instance;
    return graphics && context ? graphics->getFrameDrawer(context->getThisFrameIndex()) : nullptr;
}

// ---- Updates -----------------------------------------------------------------

void WorldDisplay::update() {
    // The world steps before the window and the rain gain are updated, so both follow the state of
    // this step and not of the one before.
    world->update();
    if (chunkWindow) chunkWindow->update();
    m_rainSound.setGain(world->getWeather().getRainIntensity());
    WidgetDisplay::update();
    if (static_cast<uint32_t>(sdl::getTicks()) - m_driftStamp > 10000) {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        // Keeps 95% of the old target and adds at most 5% of 0.0034906585, so a target within that
        // bound stays within it: 0.95 b + 0.05 b = b. The view thus turns by no more than about
        // 0.2 degrees a step on either axis.
        for (int k = 0; k < 2; ++k)
            m_driftTarget[k] = m_driftTarget[k] * 0.95f + unit(worldDisplayDriftRandom()) * 0.0034906585f * 0.05f;
    }
    // Yaw about y, then pitch about x (Y, X, Z order, no roll).
    const float c = std::cos(m_driftAngles[0]), s = std::sin(m_driftAngles[0]);
    const float C = std::cos(m_driftAngles[1]), S = std::sin(m_driftAngles[1]);
    // glm takes columns, so each vec4 here is the image of one axis and not a row of the matrix.
    const glm::mat4 rotation(glm::vec4(c, 0, -s, 0), glm::vec4(s * S, C, c * S, 0), glm::vec4(s * C, -S, c * C, 0),
                             glm::vec4(0, 0, 0, 1));
    // Multiplying on the right turns the view about its own, already turned axes. The other order
    // would turn it about fixed ones.
    m_driftRotation = m_driftRotation * rotation;
    // Moves half a percent of the way to the target per step, so a change of target is half done
    // after about 138 steps and the drift never jerks.
    for (int k = 0; k < 2; ++k) m_driftAngles[k] = m_driftAngles[k] * 0.995f + m_driftTarget[k] * 0.005f;
}

void WorldDisplay::fastUpdate() {
    WidgetDisplay::fastUpdate();
    // Set again on every call, so the mouse mode follows the overlay however it was opened or
    // closed.
    worldDisplaySetRelativeMouse(!isWidgetSet());

    std::string error = world->getFatalError();
    if (!error.empty()) {
        // The local pointer keeps the world alive past this screen. Once setCurrent has released
        // the screen, only the locals closing and error may be used, and the function must return
        // at once.
        std::shared_ptr<World> closing = world;
        closing->beginClosing();
        // The window's chunks are let go, or the shutdown screen finds them still loaded.
        if (chunkWindow) chunkWindow->purge();
        closing->close();
        worldDisplaySetRelativeMouse(false);
        // The shutdown screen finishes closing the world, then reveals the message.
        Display::setCurrent<MessageDisplay>(Material::alert, "Error", error); // releases this screen
        Display::navPush<ShutdownDisplay>(closing);
        return;
    }

    world->fastUpdate();

    followControllerPanel();

    if (m_guiCloseRequested) {
        // Cleared before the overlay goes, so one request closes one overlay. If a controller is
        // still attached to channel 0, followControllerPanel can open its panel again on a later
        // call.
        m_guiCloseRequested = false;
        setWidget(nullptr);
        m_chatOverOverlay = true;
    }

    // Nothing moves behind a panel; the chat field keeps the typing time itself.
    if (isWidgetSet()) player->setControlFlags(Player::ControlFlags());
    else world->getChatActivityTime() = 0;

    const glm::vec3 forward = player->getForwardVector();
    // The order of the factors decides the sign: with right along x and forward along y, right x
    // forward gives +z. Swapped, it would point down and turn the sound scene over.
    const glm::vec3 up = glm::cross(player->getRightVector(), forward);
    AudioManager::updateListener(worldDisplayToFloat(player->getEyePos()), worldDisplayToFloat(player->getVelocity()),
                                 forward, up);
}

void WorldDisplay::followControllerPanel() {
    // The panel of channel 0 opens when the host attaches one and goes when it is detached.
    ControllerChannel& panelChannel = *player->getControllerChannel(0);
    // An attached controller waits while another overlay, such as the chat, is open, and its panel
    // appears once that one closes. The cast in the other branch makes sure that a missing
    // controller closes its own kind of panel and not the chat or the escape menu.
    if (panelChannel.getController() && !isWidgetSet())
        setOverlayWidget(new GuiControllerView(player, panelChannel), true);
    else if (!panelChannel.getController() && dynamic_cast<GuiControllerView*>(getWidget()))
        setWidget(nullptr);
}

// ---- Events ------------------------------------------------------------------

void WorldDisplay::onEventRead(void* screen, const SDL_Event& event) {
    // SDL reads every event waiting at the first poll of a pass, and gives a key
    // its text only if text input is on as it reads the key: text input goes on
    // as the key that may open the chat is read, or the keys typed after it in
    // the same pass would reach the chat line without their text. Whether a
    // panel is open does not matter: an event before it in the pass may close it.
    if (!sdl::isKeyUpEvent(event)) return;
    // A screen lower in the stack is still registered and gets its events here too, so only the
    // current one may react. The stack is tested first because getCurrent needs an entry.
    if (Display::navStack.empty() || Display::getCurrent().get() != screen) return;
    // Bindings are looked up by scancode, the key's place on the keyboard, while the slash is
    // matched by keycode, the character of the layout. The slash therefore works whatever the
    // bindings are.
    const std::optional<std::string> action = settings.keyBindings.getActionForScancode(sdl::getScancode(event));
    if ((action && *action == InputAction::chat) || static_cast<uint32_t>(sdl::getKeycode(event)) == '/')
        WidgetDisplay::startTextInput();
}

void WorldDisplay::onEvent(SDL_Event& event) {
    // This may replace the screen, for instance through the escape menu. The test after it
    // compares addresses before any member is touched.
    handleEvent(event);
    // A panel the event had the host open (a local world answers at once) takes
    // the events after it in the pass, as it would from the next frame on.
    if (!Display::navStack.empty() && Display::getCurrent().get() == this) followControllerPanel();
}

void WorldDisplay::handleEvent(SDL_Event& event) {
    m_inputManager.onEvent(event);
    // Read after the input manager has run, since that may itself open or close an overlay. The
    // branches below then judge the event by one and the same state.
    const bool overlay = isWidgetSet();

    if (!overlay && sdl::isMouseMotionEvent(event)) {
        int dx = 0, dy = 0;
        sdl::getMouseMotionRelative(event, dx, dy);
        if (dx == 0 && dy == 0) return;
        const double sensitivity = settings.cameraSensitivity;
        // The turn is in radians: with a sensitivity of 20, a move of 50 counts gives 50 * 0.0001
        // * 20 = 0.1. Yaw is not wrapped here, while pitch is clamped.
        double yaw = player->getYaw() + dx * 0.0001 * sensitivity;
        double pitch = std::clamp(player->getPitch() + dy * 0.0001 * sensitivity, -maxPitch, maxPitch);
        player->setYaw(static_cast<float>(yaw));
        player->setPitch(static_cast<float>(pitch));
        return;
    }
    if (!overlay && sdl::isMouseWheelEvent(event)) {
        const int amount = sdl::getWheelAmount(event);
        // Only the sign of the wheel counts, so one event moves one slot however fast the wheel
        // was turned.
        const int s = (amount > 0) - (amount < 0);
        // Turning up goes to a lower slot, and the ends hold instead of wrapping. From slot 3 an
        // amount of 5 gives s = 1 and slot 2, and onSetHUD gets 3. The wheel therefore passes 1 to
        // 10, whereas the digit keys pass 0 to 9.
        const int slot = std::clamp(player->getSelectedSlot() - s, 0, 9);
        player->onSetHUD(slot + 1);
        return;
    }
    if (!overlay && sdl::isMouseButtonDownEvent(event)) {
        const uint8_t button = sdl::getMouseButton(event);
        if (button == 1) {
            // Dig stays set from press to release. The flags are a copy, so the change counts only
            // once it is set back, and the other controls held at the time are kept.
            Player::ControlFlags flags = player->getControlFlags();
            flags += Player::ControlFlag::Dig;
            player->setControlFlags(flags);
        } else if (button == 3) {
            player->onRightClick();
        }
        return;
    }
    if (!overlay && sdl::isMouseButtonUpEvent(event)) {
        // A release that comes while a panel is open does not get here, but fastUpdate has the
        // flags cleared during that time, so digging does not go on after the panel closes.
        if (sdl::getMouseButton(event) == 1) {
            Player::ControlFlags flags = player->getControlFlags();
            flags -= Player::ControlFlag::Dig;
            player->setControlFlags(flags);
        }
        return;
    }
    if (sdl::isKeyDownEvent(event)) {
        const uint32_t key = static_cast<uint32_t>(sdl::getKeycode(event));
        // With a popup open, Escape falls through to the widgets at the end of the function, so
        // that it does not take the whole overlay away.
        if (key == KeyEscape && !Widget::anyPopupsOpen()) {
            if (overlay) {
                // A busy GUI swallows the key: the panel stays and nothing else sees the event.
                if (player->isGuiBusy()) return;
                setOverlayWidget(nullptr, true);
            } else {
                setOverlayWidget(new EscapeMenu(*this), true);
            }
            return;
        }
        // Digits pick a slot only without an overlay; otherwise they must reach a text field such
        // as the chat line.
        if (!overlay && key >= '0' && key <= '9') {
            player->onSetHUD(static_cast<int>(key - '0'));
            return;
        }
    }
    // Acts on release, the same moment at which onEventRead turns text input on. The press came
    // before the field existed, so the slash is put into the draft by hand.
    if (!overlay && sdl::isKeyUpEvent(event) && static_cast<uint32_t>(sdl::getKeycode(event)) == '/') {
        m_chatDraft = "/";
        openChatOverlay();
        return;
    }
    // Takes what no branch above returned from, which includes mouse and typing while an overlay
    // is open.
    WidgetDisplay::onEvent(event);
}

void WorldDisplay::onQuit() {
    Log::info("Closing world...");
    if (chunkWindow) chunkWindow->purge();
    // Keeps the world alive for the shutdown screen, as the member goes with this screen.
    std::shared_ptr<World> closing = world;
    closing->beginClosing();
    closing->close();
    Display::setCurrent<ShutdownDisplay>(closing); // releases this screen: nothing of it is used after
}

// ---- Overlays ----------------------------------------------------------------

void WorldDisplay::setOverlayWidget(Widget* widget, bool chatOverOverlay) {
    // The pointer is centred only on the way from no overlay to one. Replacing one panel by
    // another leaves it where the player has it.
    if (!isWidgetSet() && widget && GraphicsContext::instance) GraphicsContext::instance->centerMouse();
    setWidget(widget);
    m_chatOverOverlay = chatOverOverlay;
}

void WorldDisplay::openChatOverlay() {
    // The field and the emoji button work on the same m_chatDraft that sendChatDraft reads. The
    // callback holds this, so the widgets must not be used after the screen has gone.
    auto* field = new ChatTextField(m_chatDraft, *player, world->getChatActivityTime(), [this] { sendChatDraft(); });
    // A plain pointer is enough for the closure: the screen holds the world for as long as it
    // draws this widget.
    World* shown = world.get();
    auto* typing = new Builder<std::string>([shown] { return shown->getTypingIndicatorString(); },
                                            [](std::string text) -> Widget* { return new Label(text, Color::faded); });
    // The empty first item takes the spare height and so pushes the field and the typing line
    // down, with 29 units kept free below them.
    auto* column = new Column(Layout::WithProportion<1>{}, worldDisplaySpacer(0, 0),
                              new Row(worldDisplaySpacer(18, 0), Layout::WithProportion<1>{}, field,
                                      new EmojiButton(m_chatDraft), worldDisplaySpacer(60, 0)),
                              new Row(worldDisplaySpacer(18, 0), typing), worldDisplaySpacer(0, 29));
    setOverlayWidget(column, true);
    // Focused as soon as the overlay is in place, so typing goes to the field without a click.
    Widget::focused = field;
}

void WorldDisplay::sendChatDraft() {
    // Enter on an empty line sends nothing and leaves the chat open.
    if (m_chatDraft.empty()) return;
    player->sendChat(m_chatDraft);
    // This runs inside the field's own callback, so the overlay is only marked for closing;
    // deleting it here would destroy the caller.
    requestGuiClose();
    std::vector<std::string>& history = player->chatHistory;
    // A line equal to the newest one is not stored again, though an older repeat is: after a, b,
    // sending b adds nothing and sending a adds a.
    if (!history.empty() && history.back() == m_chatDraft) return;
    // The front is the oldest line. With 15 stored, one goes before the push, so the count stays
    // at 15.
    if (history.size() >= maxChatHistory) history.erase(history.begin());
    history.push_back(m_chatDraft);
}

// ---- Drawing -----------------------------------------------------------------

void WorldDisplay::draw(GraphicsContext& context) {
    // The world has to be recorded before the GUI pass begins, as the layer is laid over it.
    // Without a player there is no HUD, but an open panel is still drawn over the black
    // background.
    drawWorld(context);
    context.beginGui();
    if (player)
        drawOverlays(ContextGuiBackend::beginPainter(context));
    else if (isWidgetSet())
        drawPartial(ContextGuiBackend::beginPainter(context));
    context.endGui();
}

void WorldDisplay::drawWorld(GraphicsContext& context) {
    // The world is drawn once the block palette and the sky are on the GPU;
    // black until then.
    const bool ready = player && BlockLoadingTasks::getVoxelPaletteDescSet() && Cubemap::starNoise.getView() &&
                       Cubemap::sunmap.getView();
    if (ready) {
        // Made on the first ready frame rather than in the constructor, so a screen can exist
        // before the palette and sky are loaded.
        if (!graphics) graphics = std::make_unique<WorldGraphics>(context.getDevice());
        const VkExtent2D extent = context.swapchain().getExtent();
        // The world is rendered at 1 to 100 percent of the window's size. A setting of 0 becomes 1
        // and one of 150 becomes 100.
        const uint32_t percent = static_cast<uint32_t>(std::clamp(settings.framebufferResolution, 1, 100));
        graphics->prepare(context, *this, {extent.width, extent.height}, percent);
    }
    // Asked for only after prepare has run for this frame. No drawer, or a render extent with a
    // zero side, leads to the black clear below.
    FrameDrawer* drawer = ready ? getFrameDrawer() : nullptr;
    const VkExtent2D render = graphics ? graphics->getRenderExtent() : VkExtent2D{0, 0};
    if (drawer && render.width > 0 && render.height > 0)
        drawer->draw(context);
    else
        context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
}

void WorldDisplay::buildHudWidgets() {
    // The widgets keep this plain pointer. They are cleared in the destructor while the player
    // member still holds its share.
    Player* p = player.get();
    auto* hotBar = new Column(new ItemView(p, 0), new ItemView(p, 1), new ItemView(p, 2), new ItemView(p, 3),
                              new ItemView(p, 4), new ItemView(p, 5), new ItemView(p, 6), new ItemView(p, 7),
                              new ItemView(p, 8), new ItemView(p, 9));
    m_hudWidgets.emplace_back(new Row(new Center(hotBar)));
    // One per equipment slot: the gadget attached on the slot's channel,
    // rebuilt whenever another one is attached there. The stamp tells a new
    // gadget from one that took a gone one's address.
    for (int slot = 0; slot < Player::equipmentSlots; ++slot) {
        // Channel 0 belongs to the GUI panel, so equipment slot 0 uses channel 1, slot 1 channel
        // 2, and so on.
        ControllerChannel* channel = p->getControllerChannel(static_cast<uint8_t>(slot + 1));
        using Attached = std::pair<Controller*, uint16_t>;
        m_hudWidgets.emplace_back(new Builder<Attached>(
            [channel] { return Attached(channel->getController(), channel->getStamp()); },
            [slot](Attached attached) -> Widget* {
                // An empty slot still has to yield a widget, here one without size.
                if (!attached.first) return worldDisplaySpacer(0, 0);
                // A gadget learns its slot before its view is built from it.
                if (auto* gadget = dynamic_cast<GadgetController*>(attached.first))
                    gadget->bindEquipmentSlot(static_cast<uint32_t>(slot));
                return ControllerViews::build(*attached.first);
            }));
    }
}

void WorldDisplay::drawChatLines(GuiPainter& ctx, bool faded) {
    const std::deque<Player::ChatEntry>& lines = player->getChatLog();
    const int lineHeight = Font::generic.getGlyphHeight() + 1;
    const int vh = ctx.getVirtualHeight();
    const uint32_t now = static_cast<uint32_t>(platform::steadyMillis());
    // Starts high enough for the last line to end 52 above the bottom. With a height of 300, four
    // lines and a line height of 10, y runs 208, 218, 228, 238 and the text ends at 248.
    int y = vh - 52 - static_cast<int>(lines.size()) * lineHeight;
    for (const Player::ChatEntry& line : lines) {
        float opacity = 1.0f;
        if (faded) {
            // The unsigned 32-bit difference stays right when the millisecond counter wraps: a
            // line stamped 4294967290 and read at 5 is 11 ms old. line.time must come from the
            // same clock.
            const double age = static_cast<double>(static_cast<uint32_t>(now - line.time));
            // A line is opaque for 3 seconds and fades over the next 3: at 4500 ms the opacity is
            // 0.5, from 6000 ms on it is 0.
            if (age >= 3000) opacity = static_cast<float>(std::clamp(1.0 - (age - 3000) / 3000, 0.0, 1.0));
            GuiPainter::color = glm::vec4(0, 0, 0, 0.2f * opacity);
            ctx.drawRect(20, y, 175, lineHeight);
        }
        GuiPainter::color = glm::vec4(line.color, opacity);
        ctx.drawText(Font::generic, 20, y, line.text);
        y += lineHeight;
    }
}

void WorldDisplay::drawOverlays(GuiPainter& ctx) {
    const int vw = ctx.getVirtualWidth(), vh = ctx.getVirtualHeight();
    // The painter's colour is shared static state that stays as last set, so each part sets its
    // own before drawing.
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    if (!m_thirdPerson && player->isHudVisible()) ctx.drawMaterial(Material::crosshair, vw / 2 - 2, vh / 2 - 2);

    if (m_showPlayerList) drawPlayerList(ctx);
    if (m_showDebugOverlay) drawDebugOverlay(ctx);

    if (m_gpuDebugMode != 0) {
        static const char* const names[] = {"", "Color values", "Normal values", "Specular values", "Light values"};
        GuiPainter::color = glm::vec4(0, 0, 0, 0.8f);
        ctx.drawRect(vw - 110, 5, 100, Font::generic.getGlyphHeight() + 2);
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        // The mode indexes the table directly, so it must stay within 0 to 4, and a new mode needs
        // a name here.
        ctx.drawText(Font::generic, vw - 109, 6, names[m_gpuDebugMode]);
    }

    // Without a panel the log is drawn with fading lines. With one it comes later, at full
    // strength and above the dimming.
    if (!isWidgetSet()) drawChatLines(ctx, true);

    GuiPainter::color = Color::faded;
    ctx.drawText(Font::generic, 19, vh - 36, world->getTypingIndicatorString());

    // Built here because the widgets need a player, which this function is only called with.
    if (m_hudWidgets.empty()) buildHudWidgets();
    if (player->isHudVisible()) {
        for (const std::unique_ptr<Widget>& widget : m_hudWidgets) {
            // Laid out anew each frame, so a changed window size or a rebuilt gadget view takes
            // effect at once.
            widget->onResize(glm::ivec2(vw, vh));
            widget->absPos = glm::ivec2(0, 0);
            widget->draw(ctx);
        }
    }
    // Shown with the HUD hidden too: F4 hides only the crosshair and the HUD widgets.
    drawFoodBar(ctx);

    if (isWidgetSet()) {
        // Darkens the HUD drawn so far; the chat log and the panel come after it and keep their
        // full brightness.
        GuiPainter::color = glm::vec4(0, 0, 0, 0.5f);
        ctx.drawRect(0, 0, vw, vh);
        if (m_chatOverOverlay) drawChatLines(ctx, false);
        drawsCursor = player->getCursorStack().isEmpty();
        drawPartial(ctx);
        // The stack carried with the mouse, in place of the pointer.
        if (!drawsCursor) player->getCursorStack().draw(ctx, lastMousePos.x, lastMousePos.y);
    }
}

void WorldDisplay::drawPlayerList(GuiPainter& ctx) {
    auto* remote = dynamic_cast<RemoteWorld*>(world.get());
    if (!remote) return;
    std::string text = "Online players:";
    for (const std::string& name : remote->getPlayerNames()) {
        // The line break goes before each name because the heading has none of its own.
        text += "\n\u25CF";
        text += name;
    }
    // The box is as high as the measured text, so it grows with the number of players.
    const int height = TextLayout::measure(Font::generic, text).y;
    const int x = (ctx.getVirtualWidth() - 200) / 2;
    GuiPainter::color = glm::vec4(0, 0, 0, 0.3f);
    ctx.drawRect(x, 2, 200, height);
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    ctx.drawText(Font::generic, x, 2, text);
}

std::string WorldDisplay::formatTimeOfDay(int tick) {
    const int t = std::max(tick, 0);
    std::ostringstream out;
    // Tick 3725 gives hour 1 + 6, minute 62 % 60 and second 5, so 07:02:05; tick 64800 reaches
    // hour 24 and wraps to 00:00:00. The width holds for one number and is set each time, while
    // the fill character stays.
    out << std::setfill('0') << std::setw(2) << (t / 3600 + 6) % 24 << ':' << std::setw(2) << (t / 60) % 60 << ':'
        << std::setw(2) << t % 60;
    return out.str();
}

void WorldDisplay::drawDebugOverlay(GuiPainter& ctx) {
    const bool developer = envVars.devMode;
    GuiPainter::color = glm::vec4(1, 1, 1, 0.3f);
    const fixed3 direction(player->getForwardVector());
    // One ray serves both texts: the position on the left and the block's details on the right.
    const World::BlockHit hit = world->castRay(player->getEyePos(), direction, 8.0);

    std::ostringstream text;
    text << std::setprecision(3);
    if (developer) {
        text << "Player position: " << player->getPosition() << '\n';
        text << "Player velocity: " << player->getVelocity() << '\n';
        text << "Selected block: ";
        if (hit.hit)
            text << hit.position << ' ' << hit.side.name() << '\n';
        else
            text << "NONE\n";
    }
    text << std::setprecision(6);
    // A time of 0 (no sample yet too fast to measure) gives no rate rather than an infinite one.
    auto timing = [&text](const char* what, double ms, const char* unit) {
        // The cap at 1e9 keeps the cast within int64_t for tiny times. An average of 16 ms gives
        // 62.5, shown as 62.
        const int64_t rate = ms > 0 ? static_cast<int64_t>(std::floor(std::min(1000 / ms, 1e9))) : 0;
        text << "Average " << what << " time: " << ms << " (" << rate << ' ' << unit << ")\n";
    };
    // An empty tracker to read the draw time from when there is no graphics context.
    static const AverageTimeTracker noDrawTimes;
    GraphicsContext* context = GraphicsContext::instance;
    timing("update", KelmorvaneClient::getAverageUpdateTime(), "UPS");
    timing("fast-update", KelmorvaneClient::getAverageFastUpdateTime(), "fuPS");
    timing("frame", KelmorvaneClient::getAverageFrameTime(), "CEPS");
    timing("draw", (context ? context->getGpuFrameTime() : noDrawTimes).getAverage(), "FPS");
    // Frame slot 0 speaks for all slots, so the stage lines appear once.
    if (FrameDrawer* first = graphics ? graphics->getFrameDrawer(0) : nullptr) first->writeStageDebugLines(text);
    if (developer) {
        WeatherManager& weather = world->getWeather();
        text << "Camera angle: (" << player->getYaw() << ", " << player->getPitch() << ")\n";
        text << "  Temperature: " << weather.getTemperature() << '\n';
        text << "  Humidity: " << weather.getHumidity() << '\n';
        text << "  Cloud cover: " << weather.getCloudCover() * 100 << "%\n";
        text << "  Rain: " << weather.getRainIntensity() * 100 << "%\n";
        text << "Loaded chunks: " << world->getNumLoadedChunks() << '\n';
        text << "Purge queue size: " << world->getPurgeQueueSize() << '\n';
        text << "Pending tasks: " << getPendingTasks() << '\n';
        text << "SVO nodes in use: " << (chunkWindow ? chunkWindow->getTree().getNodesInUse() : 0) << '\n';
        text << "Active lights: " << lighting->getActiveLights() << '\n';
    }
    text << "Total VRAM usage: " << formatDataSize(context ? context->getTotalVramUsage() : 0) << '\n';
    world->writeDebugStats(text);
    if (developer) text << "Time of day: " << formatTimeOfDay(world->getTimeOfDay()) << '\n';
    ctx.drawText(Font::generic, 50, 3, text.str());

    if (!developer || !hit.hit) return;
    Block* block = world->getBlockAt(hit.position);
    if (!block) return;
    std::ostringstream about;
    about << block->getName() << ":\n";
    for (const Block::Detail& detail : block->getDetails()) about << detail.key << ": " << detail.value << '\n';
    // A block without a meta value is shown as 0x00.
    const unsigned meta = world->getBlockMeta(hit.position).value_or(0);
    // hex and the fill character stay set on a stream, so both are put back before
    // writeBlockDebugInfo writes to the same one.
    about << "Meta: 0x" << std::hex << std::setfill('0') << std::setw(2) << meta << std::dec << std::setfill(' ')
          << "\n\n";
    world->writeBlockDebugInfo(about, hit.position);
    const std::string aboutText = about.str();
    // Measured first so that the text can end one unit from the right edge.
    const int width = TextLayout::measure(Font::generic, aboutText).x;
    ctx.drawText(Font::generic, ctx.getVirtualWidth() - width - 1, 15, aboutText);
}

void WorldDisplay::drawFoodBar(GuiPainter& ctx) {
    const int vw = ctx.getVirtualWidth(), vh = ctx.getVirtualHeight();
    const int x = vw - 13;
    const std::vector<std::string>& stomach = player->getStomach();
    if (!stomach.empty()) {
        // The first food sinks by up to a square as it is digested.
        const uint64_t steps = Player::getFeedingSteps(stomach.front());
        // Clamped to the food's steps, so the first food never sinks by more than its own 8 units.
        // The steps must be above zero, as they divide in the next line.
        const uint64_t counter = std::min<uint64_t>(player->getDigestionCounter(), steps);
        // Without digestion the first food sits right on top of the avatar square. At 50 of 200
        // steps it is 50 * 8 / 200 = 2 lower, and the foods above move down with it because y
        // carries on from here.
        int y = vh - 36 + static_cast<int>(counter * 8 / steps);
        for (const std::string& food : stomach) {
            GuiPainter::color = Color::gadgetBackground;
            ctx.drawRect(x, y, 8, 8);
            // A name without an item, or an item without an icon, leaves just the background
            // square, and the stack keeps its spacing.
            const Item* item = itemRegistry.getItemByName(food);
            if (const Material* icon = item ? ItemDrawing::iconOf(*item) : nullptr) {
                GuiPainter::color = glm::vec4(1.0f);
                ctx.drawMaterial(*icon, x, y);
            }
            y -= 8;
        }
    }
    // Starving is tested first and so wins over the warning for a single food left.
    glm::vec4 target(0.0f, 0.0f, 0.0f, 1.0f);
    if (player->isStarving())
        target = Color::negativeStat;
    else if (stomach.size() == 1 && (sdl::getTicks() / 1000) % 2 == 1)
        target = Color::warning;
    // Drawn after the foods, so that the avatar square covers the part of the first food that has
    // sunk into it.
    GuiPainter::color = m_foodBarColor.sample(target);
    ctx.drawRect(x, vh - 28, 8, 8);
    GuiPainter::color = glm::vec4(1.0f);
    ctx.drawMaterial(Material::ondrelAvatar, x, vh - 28);
}

// ---- Models in the world -----------------------------------------------------

const std::shared_ptr<Model>& WorldDisplay::getMaterialModel(const Material& icon) {
    // Gives the early returns a lasting object to refer to. These failures are not stored, so an
    // icon whose pixels come later gets its model then.
    static const std::shared_ptr<Model> none;
    if (auto found = materialModels.find(&icon); found != materialModels.end()) return found->second;
    const int w = icon.width(), h = icon.height();
    const std::vector<uint8_t>& rgba = icon.getPixels();
    if (!GraphicsContext::instance || w <= 0 || h <= 0 ||
        rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
        return none;
    if (materialModels.size() >= maxMaterialModels) {
        if (!materialModelsFullLogged)
            Log::warn(formatString("No more than $+ icons are drawn as models.", maxMaterialModels));
        materialModelsFullLogged = true;
        return none;
    }
    // References into an unordered_map stay valid when other entries are added, so callers may
    // hold the result until the models are released.
    std::shared_ptr<Model>& model = materialModels[&icon];
    // Column i, row j (row 0 at the top) becomes voxel (w - 1 - i, 0, h - 1 - j).
    VoxelSprite slab(glm::ivec3(w, 1, h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Rows lie one after another at 4 bytes a pixel: with w = 16, column 3 of row 2 starts
            // at byte (2 * 16 + 3) * 4 = 140.
            const uint8_t* p = &rgba[(static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)) * 4];
            slab.at(w - 1 - i, 0, h - 1 - j) = RGBABytes{p[0], p[1], p[2], p[3]};
        }
    model = VoxelSpriteRenderer(slab).makeModel();
    return model;
}

void WorldDisplay::drawMeshedIcon(GraphicsContext& context, const Material& icon, const glm::vec3& position) {
    FrameDrawer* drawer = getFrameDrawer();
    const std::shared_ptr<Model>& model = getMaterialModel(icon);
    if (!drawer || !model) return;
    // The angle comes from the clock and not from a count of frames, so the speed is the same at
    // any frame rate: one turn takes 300 * 2 pi, about 1885 ms.
    const float angle = static_cast<float>(static_cast<double>(sdl::getTicks()) / 300.0);
    // The steps reach the model from the last to the first: it is shifted, halved, spun about z
    // and then moved. The shift must come before the spin, or the slab would swing around its
    // corner.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m = glm::rotate(m, angle, glm::vec3(0.0f, 0.0f, 1.0f));
    m = glm::scale(m, glm::vec3(0.5f));
    m = glm::translate(m, glm::vec3(-0.5f, -0.0625f, -0.5f));
    drawer->setModelMatrix(m);
    model->draw(context, *this);
}

void WorldDisplay::drawMeshedIconFlat(GraphicsContext& context, const Material& icon, const glm::mat4& transform) {
    FrameDrawer* drawer = getFrameDrawer();
    const std::shared_ptr<Model>& model = getMaterialModel(icon);
    if (!drawer || !model) return;
    // The slab's thin y axis turned to face z.
    const glm::mat4 q(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, 0, 1));
    // For a model reaching from 0 to 1 in x and z, the turn and the halving give 0 to 0.5 in x and
    // -0.5 to 0 in y, and this offset centres both on the transform's origin.
    glm::mat4 m = glm::translate(transform, glm::vec3(-0.25f, 0.25f, 0.0f));
    m = glm::scale(m, glm::vec3(0.5f)) * q;
    drawer->setModelMatrix(m);
    model->draw(context, *this);
}

void WorldDisplay::drawModelInBox(GraphicsContext& context, const Model& model, const BoundingBox<fixed>& box) {
    FrameDrawer* drawer = getFrameDrawer();
    if (!drawer || !player) return;
    const fixed3 eye = player->getEyePos();
    // The margin keeps the model's faces off those of a block filling the same box, where they
    // would flicker. It is taken off the lower corner here and added twice to the size, so a box
    // of 1 becomes 1.0002.
    const fixed epsilon = fixed::fromRaw(429496);
    // Subtracted in fixed point and only then made float. The difference is small near the eye, so
    // no precision is lost far from the world's origin.
    const glm::vec3 origin(static_cast<float>(static_cast<double>(box.minX - eye.x - epsilon)),
                           static_cast<float>(static_cast<double>(box.minY - eye.y - epsilon)),
                           static_cast<float>(static_cast<double>(box.minZ - eye.z - epsilon)));
    const glm::vec3 size(static_cast<float>(static_cast<double>(box.maxX - box.minX) + 0.0002),
                         static_cast<float>(static_cast<double>(box.maxY - box.minY) + 0.0002),
                         static_cast<float>(static_cast<double>(box.maxZ - box.minZ) + 0.0002));
    // The scale applies before the move, so the model has to fill the unit cube from its origin to
    // fill the box.
    drawer->setModelMatrix(glm::scale(glm::translate(glm::mat4(1.0f), origin), size));
    model.draw(context, *this);
}

// ---- Shared objects ----------------------------------------------------------

void WorldDisplay::initStaticObjects() {
    // Without a context the layouts stay null.
    GraphicsContext* context = GraphicsContext::instance;
    if (!context) return;
    worldModelDescriptorSetLayout =
        Vk::DescriptorSetLayout::Builder()
            .addBinding(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT)
            .build(context->getDevice());
    modelDescriptorSetLayout =
        Vk::DescriptorSetLayout::Builder()
            .addBinding(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT)
            .build(context->getDevice());
}

void WorldDisplay::releaseStaticObjects() {
    // The models go before the layouts. Clearing them makes room again under the limit, so the
    // warning may be given once more.
    materialModels.clear();
    materialModelsFullLogged = false;
    modelDescriptorSetLayout.reset();
    worldModelDescriptorSetLayout.reset();
}

// The result is borrowed from the top screen and must not be kept, as it goes with that screen.
// With a message or shutdown screen on top it is null, even if a world screen lies below.
ILightingStage* WorldDisplay::currentLighting() {
    if (navStack.empty()) return nullptr;
    auto* shown = dynamic_cast<WorldDisplay*>(navStack.back().get());
    return shown ? shown->lighting.get() : nullptr;
}
