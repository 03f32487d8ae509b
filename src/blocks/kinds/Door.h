#pragma once
// A door three cells high. Meta bits 0-1: the segment (0 bottom, 1 middle,
// 2 top); bits 2-3: the closing side, a horizontal side 0 to 3; bit 4:
// open. The 32 states follow the meta; a state's one box is a panel three
// eighths thick along the closing side while closed and along the side a
// quarter turn on while open. Interacting with any cell opens or closes all
// three; removing any cell removes all three.
#include "blocks/SpriteBlock.h"

class Door : public SpriteBlock {
public:
    explicit Door(std::string name);

    static int metaGetSegment(uint8_t meta) { return meta & 3; }
    static int metaGetClosingSide(uint8_t meta) { return (meta >> 2) & 3; }
    static bool metaIsOpen(uint8_t meta) { return (meta >> 4) & 1; }

    bool canManuallyDig() override;
    // Nothing collides with an open door.
    bool isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) override;
};
