#pragma once
// One straight run of conveyor belt blocks in one direction, with the items
// riding it. Positions along the belt count in steps, 8 per block: block k
// (at start + k × d, d the unit vector of `side`) covers steps 8k to 8k + 7.
// An item's step is its `pos` plus the belt's `tick`, so moving every item
// is one increment of the tick.
//
// Serial form (also the start of a belt view's): start x, y, z (i32), side
// (i32), operational (one byte, non-zero true), tick (u32), length (u32,
// 1 to maxLength), item count (u32, bit 31 clear), then per item pos (u32)
// and its stack.
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "core/Side.h"
#include "core/cint.h"
#include "items/ItemStack.h"
#include "serial/SerialCodec.h"

class IBeltMachine;
class LocalWorld;
class Machine;

class Belt {
public:
    using Position = glm::vec<3, cint<int>>;

    static constexpr int stepsPerBlock = 8;
    // Two items on a belt are at least this many steps apart.
    static constexpr int minItemDistance = 4;
    // An item entering block k from outside lands on step 8k + 2.
    static constexpr int entryStep = 2;
    // The most blocks a belt spans: its last step, 8 × length − 1, must be a
    // signed 32-bit step as items count them.
    static constexpr uint32_t maxLength = 1u << 28;

    struct Element {
        // The item's step minus the belt's tick (wrapping).
        uint32_t pos = 0;
        ItemStack stack;
    };

    // The first block after the belt.
    Position getEndPos() const;
    // The block index of the position along the belt, when it is one of its blocks.
    std::optional<int> getBlockOffset(const Position& position) const;
    bool hasItems() const { return !items.empty(); }
    // The energy a motor spends per powered step on it: one per 16 items and
    // one per 16 blocks, rounded up, at least 1.
    int getWeight() const;
    // One step: the items move on, and the one at the end is offered to
    // whatever follows the belt; an item that cannot leave holds the items
    // that come too close behind it.
    void advance(LocalWorld& world);
    // Takes one item of the stack onto the belt at the step when no item is
    // closer than 4 steps to it.
    void tryInsertAt(int step, ItemStack& stack);
    // The direction of travel as a unit vector.
    Position direction() const { return side.out(); }

    // Id, start, side, operational flag, length and version.
    friend bool operator==(const Belt& a, const Belt& b);

    // A motor's step reads the fields from here to the last report, kept
    // together near the start; the end caches after them are read only by
    // hand-offs and walks.
    uint64_t id = 0;
    Position start{0, 0, 0};
    Side side = Side::West;
    bool operational = false;
    uint32_t tick = 0;
    uint32_t length = 1;
    // Front (nearest the start) to back.
    std::list<Element> items;
    // Counts every change of the items.
    uint64_t version = 0;

    // What the last report of the belt to its world's view carried, kept
    // with the world's count of dropped views then: a report that matches it
    // would change nothing in the view. Never stored.
    struct Reported {
        uint64_t viewDrops = ~uint64_t(0);
        uint64_t id = 0;
        uint64_t version = 0;
        Position start{0, 0, 0};
        uint32_t tick = 0;
        uint32_t length = 0;
        Side side = Side::West;
        bool operational = false;
        bool running = false;
    };
    mutable Reported reported;

    // The belt machine at the end position, as belt motors last looked it
    // up (with the machine it is), kept with the position and the world's
    // machine changes then; it holds while both are the same. Never stored.
    struct EndMachine {
        Position at{0, 0, 0};
        uint64_t machineChanges = ~uint64_t(0);
        IBeltMachine* machine = nullptr;
        const Machine* base = nullptr;
    };
    EndMachine endMachine;
    // The belt holding the end position (null: none), as the last hand-off
    // found it, kept with the belt manager's layout changes then. Never
    // stored.
    struct EndBelt {
        Position at{0, 0, 0};
        uint64_t layoutChanges = ~uint64_t(0);
        Belt* belt = nullptr;
    };
    EndBelt endBelt;
};

template <>
struct SerialCodec<Belt> {
    static void encode(std::vector<uint8_t>& out, const Belt& belt);
    // The bytes used, 0 when cut short or not a belt. The id is not stored.
    static size_t decode(const uint8_t* data, size_t length, Belt& belt);
};
