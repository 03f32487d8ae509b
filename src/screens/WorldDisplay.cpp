#include "screens/WorldDisplay.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "World/World.h"
#include "core/AverageTimeTracker.h"
#include "core/Format.h"
#include "core/KelmorvaneClient.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "items/ItemRegistry.h"
#include "entities/Player.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/GuiControllerView.h"
#include "gui/ItemDrawing.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/Widget.h"
#include "gui/widgets/ChatTextField.h"
#include "gui/widgets/ItemView.h"
#include "gui/widgets/Label.h"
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
#include "render/BlockLoadingTasks.h"
#include "render/vk/Swapchain.h"
#include "render/world/ChunkWindow.h"
#include "render/world/Cubemap.h"
#include "render/world/FrameDrawer.h"
#include "render/world/Model.h"
#include "render/world/VoxelSpriteRenderer.h"
#include "render/world/WorldGraphics.h"
#include "screens/EscapeMenu.h"
#include "screens/MessageDisplay.h"
#include "screens/ShutdownDisplay.h"

std::shared_ptr<Vk::DescriptorSetLayout> WorldDisplay::worldModelDescriptorSetLayout;
std::shared_ptr<Vk::DescriptorSetLayout> WorldDisplay::modelDescriptorSetLayout;

namespace {

Widget* worldDisplaySpacer(int width, int height) { return new Panel(glm::ivec2(width, height), glm::vec4(0.0f)); }

void worldDisplaySetRelativeMouse(bool on) {
    if (GraphicsContext::instance) GraphicsContext::instance->setRelativeMouseMode(on);
}

std::mt19937& worldDisplayDriftRandom() {
    static std::mt19937 random(std::random_device{}());
    return random;
}

glm::vec3 worldDisplayToFloat(const fixed3& v) {
    return {static_cast<float>(double(v.x)), static_cast<float>(double(v.y)), static_cast<float>(double(v.z))};
}

} // namespace

WorldDisplay::WorldDisplay(std::shared_ptr<World> world, std::shared_ptr<Player> player)
    : world(std::move(world)), player(std::move(player)) {
    GraphicsContext* context = GraphicsContext::instance;
    lightSession = std::make_shared<LightingStage::Session>(context ? context->getDevice() : nullptr);
    lighting = std::make_shared<LightingStage>(lightSession);
    if (this->player) {
        auto window = std::make_unique<ChunkWindow>(*this->world, this->player, lighting);
        chunkWindow = window.get();
        this->world->setChunkWindow(std::move(window));
        this->world->onWindowInitDone();
    }
}

WorldDisplay::~WorldDisplay() {
    worldDisplaySetRelativeMouse(false);
    // Widgets of this screen are not drawn again; the panels' widgets go first.
    m_hudWidgets.clear();
}

FrameDrawer* WorldDisplay::getFrameDrawer() const {
    GraphicsContext* context = GraphicsContext::instance;
    return graphics && context ? graphics->getFrameDrawer(context->getThisFrameIndex()) : nullptr;
}

// ---- Updates -----------------------------------------------------------------

void WorldDisplay::update() {
    world->update();
    if (chunkWindow) chunkWindow->update();
    WidgetDisplay::update();
    if (static_cast<uint32_t>(sdl::getTicks()) - m_driftStamp > 10000) {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int k = 0; k < 2; ++k)
            m_driftTarget[k] = m_driftTarget[k] * 0.95f + unit(worldDisplayDriftRandom()) * 0.0034906585f * 0.05f;
    }
    // Yaw about y, then pitch about x (Y, X, Z order, no roll).
    const float c = std::cos(m_driftAngles[0]), s = std::sin(m_driftAngles[0]);
    const float C = std::cos(m_driftAngles[1]), S = std::sin(m_driftAngles[1]);
    const glm::mat4 rotation(glm::vec4(c, 0, -s, 0), glm::vec4(s * S, C, c * S, 0), glm::vec4(s * C, -S, c * C, 0),
                             glm::vec4(0, 0, 0, 1));
    m_driftRotation = m_driftRotation * rotation;
    for (int k = 0; k < 2; ++k) m_driftAngles[k] = m_driftAngles[k] * 0.995f + m_driftTarget[k] * 0.005f;
}

void WorldDisplay::fastUpdate() {
    WidgetDisplay::fastUpdate();
    worldDisplaySetRelativeMouse(!isWidgetSet());

    std::string error = world->getFatalError();
    if (!error.empty()) {
        std::shared_ptr<World> closing = world;
        closing->beginClosing();
        closing->close();
        worldDisplaySetRelativeMouse(false);
        // The shutdown screen finishes closing the world, then reveals the message.
        Display::setCurrent<MessageDisplay>(Material::alert, "Error", error); // releases this screen
        Display::navPush<ShutdownDisplay>(closing);
        return;
    }

    world->fastUpdate();

    // The panel of channel 0 opens when the host attaches one and goes when it is detached.
    ControllerChannel& panelChannel = *player->getControllerChannel(0);
    if (panelChannel.getController() && !isWidgetSet())
        setOverlayWidget(new GuiControllerView(player, panelChannel), true);
    else if (!panelChannel.getController() && dynamic_cast<GuiControllerView*>(getWidget()))
        setWidget(nullptr);

    if (m_guiCloseRequested) {
        m_guiCloseRequested = false;
        setWidget(nullptr);
        m_chatOverOverlay = true;
    }

    // Nothing moves behind a panel; the chat field keeps the typing time itself.
    if (isWidgetSet()) player->setControlFlags(Player::ControlFlags());
    else world->getChatActivityTime() = 0;

    const glm::vec3 forward = player->getForwardVector();
    const glm::vec3 up = glm::cross(player->getRightVector(), forward);
    AudioManager::updateListener(worldDisplayToFloat(player->getEyePos()), worldDisplayToFloat(player->getVelocity()),
                                 forward, up);
}

// ---- Events ------------------------------------------------------------------

void WorldDisplay::onEvent(SDL_Event& event) {
    m_inputManager.onEvent(event);
    const bool overlay = isWidgetSet();

    if (!overlay && sdl::isMouseMotionEvent(event)) {
        int dx = 0, dy = 0;
        sdl::getMouseMotionRelative(event, dx, dy);
        if (dx == 0 && dy == 0) return;
        const double sensitivity = settings.cameraSensitivity;
        double yaw = player->getYaw() + dx * 0.0001 * sensitivity;
        double pitch = std::clamp(player->getPitch() + dy * 0.0001 * sensitivity, -maxPitch, maxPitch);
        player->setYaw(static_cast<float>(yaw));
        player->setPitch(static_cast<float>(pitch));
        return;
    }
    if (!overlay && sdl::isMouseWheelEvent(event)) {
        const int amount = sdl::getWheelAmount(event);
        const int s = (amount > 0) - (amount < 0);
        const int slot = std::clamp(player->getSelectedSlot() - s, 0, 9);
        player->onSetHUD(slot + 1);
        return;
    }
    if (!overlay && sdl::isMouseButtonDownEvent(event)) {
        const uint8_t button = sdl::getMouseButton(event);
        if (button == 1) {
            Player::ControlFlags flags = player->getControlFlags();
            flags += Player::ControlFlag::Dig;
            player->setControlFlags(flags);
        } else if (button == 3) {
            player->onRightClick();
        }
        return;
    }
    if (!overlay && sdl::isMouseButtonUpEvent(event)) {
        if (sdl::getMouseButton(event) == 1) {
            Player::ControlFlags flags = player->getControlFlags();
            flags -= Player::ControlFlag::Dig;
            player->setControlFlags(flags);
        }
        return;
    }
    if (sdl::isKeyDownEvent(event)) {
        const uint32_t key = static_cast<uint32_t>(sdl::getKeycode(event));
        if (key == KeyEscape && !Widget::anyPopupsOpen()) {
            if (overlay) {
                if (player->isGuiBusy()) return;
                setOverlayWidget(nullptr, true);
            } else {
                setOverlayWidget(new EscapeMenu(*this), true);
            }
            return;
        }
        if (!overlay && key >= '0' && key <= '9') {
            player->onSetHUD(static_cast<int>(key - '0'));
            return;
        }
    }
    if (!overlay && sdl::isKeyUpEvent(event) && static_cast<uint32_t>(sdl::getKeycode(event)) == '/') {
        m_chatDraft = "/";
        openChatOverlay();
        return;
    }
    WidgetDisplay::onEvent(event);
}

void WorldDisplay::onQuit() {
    Log::info("Closing world...");
    if (chunkWindow) chunkWindow->purge();
    std::shared_ptr<World> closing = world;
    closing->beginClosing();
    closing->close();
    Display::setCurrent<ShutdownDisplay>(closing); // releases this screen: nothing of it is used after
}

// ---- Overlays ----------------------------------------------------------------

void WorldDisplay::setOverlayWidget(Widget* widget, bool chatOverOverlay) {
    if (!isWidgetSet() && widget && GraphicsContext::instance) GraphicsContext::instance->centerMouse();
    setWidget(widget);
    m_chatOverOverlay = chatOverOverlay;
}

void WorldDisplay::openChatOverlay() {
    auto* field = new ChatTextField(m_chatDraft, *player, world->getChatActivityTime(), [this] { sendChatDraft(); });
    World* shown = world.get();
    auto* typing = new Builder<std::string>([shown] { return shown->getTypingIndicatorString(); },
                                            [](std::string text) -> Widget* { return new Label(text, Color::faded); });
    auto* column = new Column(Layout::WithProportion<1>{}, worldDisplaySpacer(0, 0),
                              new Row(worldDisplaySpacer(18, 0), Layout::WithProportion<1>{}, field, worldDisplaySpacer(60, 0)),
                              new Row(worldDisplaySpacer(18, 0), typing), worldDisplaySpacer(0, 29));
    setOverlayWidget(column, true);
    Widget::focused = field;
}

void WorldDisplay::sendChatDraft() {
    if (m_chatDraft.empty()) return;
    player->sendChat(m_chatDraft);
    requestGuiClose();
    std::vector<std::string>& history = player->chatHistory;
    if (!history.empty() && history.back() == m_chatDraft) return;
    if (history.size() >= maxChatHistory) history.erase(history.begin());
    history.push_back(m_chatDraft);
}

// ---- Drawing -----------------------------------------------------------------

void WorldDisplay::draw(GraphicsContext& context) {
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
        if (!graphics) graphics = std::make_unique<WorldGraphics>(context.getDevice());
        const VkExtent2D extent = context.swapchain().getExtent();
        const uint32_t percent = static_cast<uint32_t>(std::clamp(settings.framebufferResolution, 1, 100));
        graphics->prepare(context, *this, {extent.width, extent.height}, percent);
    }
    FrameDrawer* drawer = ready ? getFrameDrawer() : nullptr;
    const VkExtent2D render = graphics ? graphics->getRenderExtent() : VkExtent2D{0, 0};
    if (drawer && render.width > 0 && render.height > 0)
        drawer->draw(context);
    else
        context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
}

void WorldDisplay::buildHudWidgets() {
    Player* p = player.get();
    auto* hotBar = new Column(new ItemView(p, 0), new ItemView(p, 1), new ItemView(p, 2), new ItemView(p, 3),
                              new ItemView(p, 4), new ItemView(p, 5), new ItemView(p, 6), new ItemView(p, 7),
                              new ItemView(p, 8), new ItemView(p, 9));
    m_hudWidgets.emplace_back(new Row(new Center(hotBar)));
}

void WorldDisplay::drawChatLines(GuiPainter& ctx, bool faded) {
    const std::deque<Player::ChatEntry>& lines = player->getChatLog();
    const int lineHeight = Font::generic.getGlyphHeight() + 1;
    const int vh = ctx.getVirtualHeight();
    const uint32_t now = static_cast<uint32_t>(platform::steadyMillis());
    int y = vh - 52 - static_cast<int>(lines.size()) * lineHeight;
    for (const Player::ChatEntry& line : lines) {
        float opacity = 1.0f;
        if (faded) {
            const double age = static_cast<double>(static_cast<uint32_t>(now - line.time));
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
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    if (!m_thirdPerson && player->isHudVisible()) ctx.drawMaterial(Material::crosshair, vw / 2 - 2, vh / 2 - 2);

    if (m_showDebugOverlay) {
        GuiPainter::color = glm::vec4(1, 1, 1, 0.3f);
        auto timing = [](const char* what, double ms, const char* unit) {
            return formatString("Average $+ time: $+ ($+ $+)\n", what, ms, static_cast<int64_t>(std::floor(1000 / ms)),
                                unit);
        };
        std::string text;
        text += timing("update", KelmorvaneClient::getAverageUpdateTime(), "UPS");
        text += timing("fast-update", KelmorvaneClient::getAverageFastUpdateTime(), "fuPS");
        text += timing("frame", KelmorvaneClient::getAverageFrameTime(), "CEPS");
        std::ostringstream stats;
        world->writeDebugStats(stats);
        text += stats.str();
        ctx.drawText(Font::generic, 50, 3, text);
    }

    if (m_gpuDebugMode != 0) {
        static const char* const names[] = {"", "Color values", "Normal values", "Specular values", "Light values"};
        GuiPainter::color = glm::vec4(0, 0, 0, 0.8f);
        ctx.drawRect(vw - 110, 5, 100, Font::generic.getGlyphHeight() + 2);
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        ctx.drawText(Font::generic, vw - 109, 6, names[m_gpuDebugMode]);
    }

    if (!isWidgetSet()) drawChatLines(ctx, true);

    GuiPainter::color = Color::faded;
    ctx.drawText(Font::generic, 19, vh - 36, world->getTypingIndicatorString());

    if (m_hudWidgets.empty()) buildHudWidgets();
    if (player->isHudVisible()) {
        for (const std::unique_ptr<Widget>& widget : m_hudWidgets) {
            widget->onResize(glm::ivec2(vw, vh));
            widget->absPos = glm::ivec2(0, 0);
            widget->draw(ctx);
        }
        drawFoodBar(ctx);
    }

    if (isWidgetSet()) {
        GuiPainter::color = glm::vec4(0, 0, 0, 0.5f);
        ctx.drawRect(0, 0, vw, vh);
        if (m_chatOverOverlay) drawChatLines(ctx, false);
        drawsCursor = player->getCursorStack().isEmpty();
        drawPartial(ctx);
        // The stack carried with the mouse, in place of the pointer.
        if (!drawsCursor) player->getCursorStack().draw(ctx, lastMousePos.x - 4, lastMousePos.y - 4);
    }
}

void WorldDisplay::drawFoodBar(GuiPainter& ctx) {
    const int vw = ctx.getVirtualWidth(), vh = ctx.getVirtualHeight();
    const int x = vw - 13;
    const std::vector<std::string>& stomach = player->getStomach();
    if (!stomach.empty()) {
        // The first food sinks by up to a square as it is digested.
        const uint64_t steps = Player::getFeedingSteps(stomach.front());
        const uint64_t counter = std::min<uint64_t>(player->getDigestionCounter(), steps);
        int y = vh - 36 + static_cast<int>(counter * 8 / steps);
        for (const std::string& food : stomach) {
            GuiPainter::color = Color::gadgetBackground;
            ctx.drawRect(x, y, 8, 8);
            const Item* item = itemRegistry.getItemByName(food);
            if (const Material* icon = item ? ItemDrawing::iconOf(*item) : nullptr) {
                GuiPainter::color = glm::vec4(1.0f);
                ctx.drawMaterial(*icon, x, y);
            }
            y -= 8;
        }
    }
    glm::vec4 target(0.0f, 0.0f, 0.0f, 1.0f);
    if (player->isStarving())
        target = Color::negativeStat;
    else if (stomach.size() == 1 && (sdl::getTicks() / 1000) % 2 == 1)
        target = Color::warning;
    m_foodBarColor += (target - m_foodBarColor) * 0.1f;
    GuiPainter::color = m_foodBarColor;
    ctx.drawRect(x, vh - 28, 8, 8);
    GuiPainter::color = glm::vec4(1.0f);
    ctx.drawMaterial(Material::ondrelAvatar, x, vh - 28);
}

// ---- Models in the world -----------------------------------------------------

const std::shared_ptr<Model>& WorldDisplay::getMaterialModel(const Material& icon) {
    std::shared_ptr<Model>& model = materialModels[&icon];
    const int w = icon.width(), h = icon.height();
    const std::vector<uint8_t>& rgba = icon.getPixels();
    if (model || !GraphicsContext::instance || w <= 0 || h <= 0 ||
        rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
        return model;
    // Column i, row j (row 0 at the top) becomes voxel (w - 1 - i, 0, h - 1 - j).
    VoxelSprite slab(glm::ivec3(w, 1, h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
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
    const float angle = static_cast<float>(static_cast<double>(sdl::getTicks()) / 300.0);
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
    glm::mat4 m = glm::translate(transform, glm::vec3(-0.25f, 0.25f, 0.0f));
    m = glm::scale(m, glm::vec3(0.5f)) * q;
    drawer->setModelMatrix(m);
    model->draw(context, *this);
}

void WorldDisplay::drawModelInBox(GraphicsContext& context, const Model& model, const BoundingBox<fixed>& box) {
    FrameDrawer* drawer = getFrameDrawer();
    if (!drawer || !player) return;
    const fixed3 eye = player->getEyePos();
    const fixed epsilon = fixed::fromRaw(429496);
    const glm::vec3 origin(static_cast<float>(static_cast<double>(box.minX - eye.x - epsilon)),
                           static_cast<float>(static_cast<double>(box.minY - eye.y - epsilon)),
                           static_cast<float>(static_cast<double>(box.minZ - eye.z - epsilon)));
    const glm::vec3 size(static_cast<float>(static_cast<double>(box.maxX - box.minX) + 0.0002),
                         static_cast<float>(static_cast<double>(box.maxY - box.minY) + 0.0002),
                         static_cast<float>(static_cast<double>(box.maxZ - box.minZ) + 0.0002));
    drawer->setModelMatrix(glm::scale(glm::translate(glm::mat4(1.0f), origin), size));
    model.draw(context, *this);
}

// ---- Shared objects ----------------------------------------------------------

void WorldDisplay::initStaticObjects() {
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
    modelDescriptorSetLayout.reset();
    worldModelDescriptorSetLayout.reset();
}

ILightingStage* WorldDisplay::currentLighting() {
    if (navStack.empty()) return nullptr;
    auto* shown = dynamic_cast<WorldDisplay*>(navStack.back().get());
    return shown ? shown->lighting.get() : nullptr;
}
