#include "blocks/kinds/ConveyorBelt.h"

#include "core/Format.h"
#include "items/IWorldActor.h"

ConveyorBelt::ConveyorBelt(std::string name) : SpriteBlock(std::move(name), "Conveyor Belt", 60.0f, getStateNames()) {
    withMetalSounds();
}

const std::vector<std::string>& ConveyorBelt::getStateNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 0; i < 32; ++i)
            list.push_back(formatString("$+$+$+", (i & 16) ? "active" : "inactive", Side(i & 3).name(), (i >> 2) & 3));
        return list;
    }();
    return names;
}

bool ConveyorBelt::canManuallyDig() {
    return true;
}

bool ConveyorBelt::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    meta = static_cast<uint8_t>(actor.getSideFacing2D().asNumber());
    return true;
}
