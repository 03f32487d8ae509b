#include "screens/WorldDisplay.h"

#include "World/World.h"
#include "entities/Player.h"
#include "render/GraphicsContext.h"

WorldDisplay::WorldDisplay(std::shared_ptr<World> world, std::shared_ptr<Player> player)
    : world(std::move(world)), player(std::move(player)) {}

WorldDisplay::~WorldDisplay() = default;

void WorldDisplay::draw(GraphicsContext& context) {
    context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
    context.beginGui();
    context.endGui();
}

void WorldDisplay::update() { world->update(); }

void WorldDisplay::fastUpdate() { world->fastUpdate(); }

void WorldDisplay::initStaticObjects() {}

ILightingStage* WorldDisplay::currentLighting() {
    if (navStack.empty()) return nullptr;
    auto* shown = dynamic_cast<WorldDisplay*>(navStack.back().get());
    return shown ? &shown->lighting : nullptr;
}
