#include "blocks/kinds/Harvester.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MHarvester.h"

template class MachineBlockMixin<MHarvester>;

Harvester::Harvester(std::string id) : SpriteBlock(std::move(id), "Harvester", 60, getStateNames()) {
    withMetalSounds();
}

const std::vector<std::string>& Harvester::getStateNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 0; i < 32; ++i)
            list.push_back(formatString("$+$+$+", (i & 16) ? "active" : "inactive", Side(i & 3).name(), (i >> 2) & 3));
        return list;
    }();
    return names;
}

bool Harvester::canManuallyDig() { return true; }

bool Harvester::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    // It works on the cell opposite its output: the output faces the actor, so it works where the actor looks.
    return MachineBlockRules::placeFacingActor(actor, meta);
}
