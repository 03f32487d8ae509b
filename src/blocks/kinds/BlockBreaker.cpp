#include "blocks/kinds/BlockBreaker.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MBlockBreaker.h"

template class MachineBlockMixin<MBlockBreaker>;

BlockBreaker::BlockBreaker(std::string id) : SpriteBlock(std::move(id), "Block Breaker", 60, getStateNames()) {
    withMetalSounds();
}

const std::vector<std::string>& BlockBreaker::getStateNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int m = 0; m < 32; ++m)
            list.push_back(formatString("$+$+$+", (m & 16) ? "active" : "inactive", Side(m & 3).name(), (m >> 2) & 3));
        return list;
    }();
    return names;
}

bool BlockBreaker::canManuallyDig() { return true; }

bool BlockBreaker::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    // It works on the cell opposite its output: the output faces the actor, so it works where the actor looks.
    return MachineBlockRules::placeFacingActor(actor, meta);
}
