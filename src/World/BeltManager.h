#pragma once
// Owns every belt of a local world: creates the belts that leave machines,
// shortens and splits belts when their blocks go, hands items off a belt's
// end to the next machine, belt or the open world, and saves the belts in
// "belts.dat" (a u32 count with bit 31 clear, then each belt's serial form).
// World thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "World/Belt.h"

class ItemStack;
class LocalWorld;

class BeltManager {
public:
    using Position = Belt::Position;

    explicit BeltManager(LocalWorld& world) : world(world) {}

    // The operational belt leaving the machine at `source` towards `side`:
    // the one there, a plain belt starting right after the machine extended
    // back over it, or a new one. A plain belt already starting at the
    // machine that way is an inconsistent world and ends the process.
    std::shared_ptr<Belt> acquireOperationalBelt(const Position& source, Side side);
    // A belt block running towards `side` was placed at the position: it
    // lengthens the belt ending there, extends the plain belt starting right
    // after it back over it, joins the two, or starts a belt of its own.
    void addBeltSegment(const Position& position, Side side);
    // The belt block (or belt-carrying machine) at the position went: the
    // belts holding it shrink, split or vanish, and the items on that block
    // drop into the world.
    void removeBeltSegment(const Position& position);
    // Hands the stack to the machine, belt or open cell at the position,
    // entering through its face `side`; the stack keeps what was not taken.
    // With `remembered`, the belt found at the position is kept there and
    // looked for again only once the position or the layout changed.
    void tryInsertInto(const Position& position, Side side, ItemStack& stack, Belt::EndBelt* remembered = nullptr);
    // Counts every change of where the belts lie: a belt made, moved,
    // lengthened, shortened, split, joined, dropped or read.
    uint64_t getLayoutChanges() const { return layoutChanges; }
    // Turns the first belt holding the position by one step (by hand);
    // nothing when no belt holds it.
    void tryAdvanceBelt(const Position& position);

    // Takes the belts of the world's "belts.dat" contents; contents that do
    // not read give no belts at all (false). Every belt read gets a new id
    // and is reported.
    bool load(const std::vector<uint8_t>& bytes);
    // Stages "belts.dat" into the world's plan.
    void save();

    const std::vector<std::shared_ptr<Belt>>& getBelts() const { return belts; }

private:
    void report(const Belt& belt);
    void removeAt(size_t index);
    // Drops the element's stack at the centre of the block.
    void drop(const Position& block, Belt::Element& element);

    LocalWorld& world;
    std::vector<std::shared_ptr<Belt>> belts;
    uint64_t layoutChanges = 0;
};
