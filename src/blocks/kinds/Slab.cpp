#include "blocks/kinds/Slab.h"

#include "core/Log.h"

namespace {

// Copies of the base's first state: in states 0 to 5 its first box is cut to
// the half touching that face; state 6 keeps it whole.
std::vector<SpriteBlock::Sprite> slabStates(const SpriteBlock& base) {
    const auto& baseStates = base.getStateSprites();
    if (baseStates.empty() || baseStates[0].boxes.empty())
        crash(formatString("Sanity check failed: the slab base '$+' has no collision box in its first state",
                           base.getName()));
    std::vector<SpriteBlock::Sprite> states;
    for (int face = 0; face <= 6; ++face) {
        SpriteBlock::Sprite state = baseStates[0];
        if (face < 6) {
            state.name = formatString("filled$+", face);
            state.boxes[0].getSideValue(Side(face ^ 1)) = 4;
        } else {
            state.name = "full";
        }
        states.push_back(std::move(state));
    }
    return states;
}

} // namespace

Slab::Slab(std::string name, SpriteBlock& base)
    : SpriteBlock(std::move(name), base.getDisplayName() + " Slab", base.getHardness(), base.getIconTexture(),
                  slabStates(base)),
      base(base) {}
