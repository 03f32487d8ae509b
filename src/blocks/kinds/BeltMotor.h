#pragma once
// Drives the belt that leaves it. Meta bits 0-1: the direction of its output
// belt; bits 2-3: the belt's frame; bit 4: running.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MBeltMotor;

class BeltMotor : public SpriteBlock, public MachineBlockMixin<MBeltMotor> {
public:
    explicit BeltMotor(std::string id);

    bool canManuallyDig() override;
    // 32 names in meta order, as the conveyor belt's.
    static const std::vector<std::string>& getStateNames();
    static Side getMetaOrientation(uint8_t meta) { return Side(meta & 3); }
    static int getMetaFrameOffset(uint8_t meta) { return (meta >> 2) & 3; }
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    Sound& getBackgroundSound(uint8_t meta) override;
    // The rollers (hit byte 0) turn the output belt by a step and show its
    // frame, not running; the belt's surface (hit byte 1) seen from above
    // takes one item of the selected stack.
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    // While running (meta bit 4) it carries an entity standing on it the way
    // its output belt runs, as a running belt does.
    void onWalkingOver(World& world, Position position, PhysicsEntity& entity) override;
};

extern template class MachineBlockMixin<MBeltMotor>;
