#include "screens/WorldDisplay.h"

#include <algorithm>

#include "World/World.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "gui/Widget.h"
#include "platform/SdlKeycodes.h"
#include "render/ContextGuiBackend.h"
#include "render/GraphicsContext.h"
#include "render/vk/DescriptorSetLayout.h"
#include "core/Settings.h"
#include "render/BlockLoadingTasks.h"
#include "render/vk/Swapchain.h"
#include "render/world/ChunkWindow.h"
#include "render/world/Cubemap.h"
#include "render/world/FrameDrawer.h"
#include "render/world/WorldGraphics.h"
#include "screens/EscapeMenu.h"
#include "screens/ShutdownDisplay.h"

std::shared_ptr<Vk::DescriptorSetLayout> WorldDisplay::worldModelDescriptorSetLayout;
std::shared_ptr<Vk::DescriptorSetLayout> WorldDisplay::modelDescriptorSetLayout;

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

WorldDisplay::~WorldDisplay() = default;

FrameDrawer* WorldDisplay::getFrameDrawer() const {
    GraphicsContext* context = GraphicsContext::instance;
    return graphics && context ? graphics->getFrameDrawer(context->getThisFrameIndex()) : nullptr;
}

void WorldDisplay::draw(GraphicsContext& context) {
    // The world is drawn once the block palette and the sky are on the GPU.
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
    context.beginGui();
    if (isWidgetSet()) drawPartial(ContextGuiBackend::beginPainter(context));
    context.endGui();
}

void WorldDisplay::update() {
    world->update();
    if (chunkWindow) chunkWindow->update();
}

void WorldDisplay::fastUpdate() {
    if (m_guiCloseRequested) {
        m_guiCloseRequested = false;
        setWidget(nullptr);
    }
    WidgetDisplay::fastUpdate();
    world->fastUpdate();
}

void WorldDisplay::onEvent(SDL_Event& event) {
    if (sdl::isKeyDownEvent(event) && static_cast<uint32_t>(sdl::getKeycode(event)) == KeyEscape &&
        !Widget::anyPopupsOpen()) {
        setWidget(isWidgetSet() ? nullptr : new EscapeMenu(*this));
        return;
    }
    WidgetDisplay::onEvent(event);
}

void WorldDisplay::onQuit() {
    Log::info("Closing world...");
    if (chunkWindow) chunkWindow->purge();
    world->beginClosing();
    Display::setCurrent<ShutdownDisplay>(world); // releases this screen: nothing of it is used after
}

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
