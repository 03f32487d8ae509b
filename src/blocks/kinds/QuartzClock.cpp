/*
 * Defines the quartz clock block: four sprite states that differ in which side face carries the
 * data output, a placement rule that lets MachineBlockRules set the meta from the actor, and an
 * interaction handed to the same rules with the clock's controller.
 */
#include "blocks/kinds/QuartzClock.h"

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MQuartzClock.h"

template class MachineBlockMixin<MQuartzClock>;

QuartzClock::QuartzClock(std::string id)
    : SpriteBlock(std::move(id), "Quartz Clock", 90, "quartzClock/top", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> QuartzClock::makeSprites() {
    std::vector<Sprite> sprites;
    for (int i = 0; i < 4; ++i) {
        Sprite sprite;
        sprite.faceTextures.fill("quartzClock/side");
        sprite.faceTextures[Side::Bottom.asNumber()] = "quartzClock/bottom";
        sprite.faceTextures[Side::Top.asNumber()] = "quartzClock/top";
        // Set last so that it replaces the side texture; i runs over the horizontal faces 0 to 3,
        // so top and bottom keep theirs. Meta 2 puts the output on face 2.
        sprite.faceTextures[i] = "quartzClock/dataOutput";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("input$+", i);
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool QuartzClock::canManuallyDig() { return true; }

bool QuartzClock::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    return MachineBlockRules::placeFacingAway(actor, meta);
}

void QuartzClock::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::interact(world, player, position, MachineBlockRules::Turn::FourSidesKeepBits,
                                "main:QuartzClockController");
}
