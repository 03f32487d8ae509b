#pragma once
// A world's copy of a belt as last reported, from which it is drawn and
// animated, with whether a motor drove it then. Between reports a running
// view moves its items on by itself at the pace of a driven belt: one step
// per six world steps.
#include <cstdint>

#include "World/Belt.h"
#include "serial/SerialCodec.h"

struct Frustum;
class WorldDisplay;

class BeltView {
public:
    // One world step.
    void advance();
    // Whether a report of the belt would change the view: not while the belt
    // equals the copy, its running flag is the view's, and either it runs or
    // its tick is the copy's.
    bool needsUpdate(const Belt& other, bool otherRunning) const;
    // Client renderer: every item of the copy lying flat on the belt, or
    // nothing when the run's box is outside the frustum.
    void draw(WorldDisplay& display, const Frustum& frustum) const;
    // The conveyor belt's sprite state of the view: animation frame (tick mod
    // 4) in bits 2-3, orientation in bits 0-1, 16 while running.
    uint8_t getSpriteMeta() const;
    // Client renderer: re-encodes the belt's blocks when its start or length
    // changed since they were last drawn, then points the children of the
    // belt's sprite node at the sprite of its animation frame, orientation
    // and running state.
    void updateAnimation(WorldDisplay& display, unsigned node);

    // A step reads the first two together, ahead of the copy.
    uint64_t stepCount = 0;
    bool running = false;
    uint32_t drawnLength = 0;
    Belt::Position drawnStart{0, 0, 0};
    Belt belt;
};

// The belt's record, then 1 when a motor drove it in the last step.
template <>
struct SerialCodec<BeltView> {
    static void encode(std::vector<uint8_t>& out, const BeltView& view);
    // The bytes used, 0 when cut short or not a belt.
    static size_t decode(const uint8_t* data, size_t length, BeltView& view);
};
