/*
 * Declares a machine block that takes its look and placement from its own overrides and its tie to
 * MQuartzClock from MachineBlockMixin.
 */
#pragma once
// Sends timed data signals out of its output face (meta bits 0-1).
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MQuartzClock;

class QuartzClock : public SpriteBlock, public MachineBlockMixin<MQuartzClock> {
public:
    explicit QuartzClock(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

// Files including this header use the instantiation in QuartzClock.cpp instead of generating their
// own.
extern template class MachineBlockMixin<MQuartzClock>;
