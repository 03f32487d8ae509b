#include "blocks/kinds/BeltMotor.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "machines/MBeltMotor.h"

template class MachineBlockMixin<MBeltMotor>;

BeltMotor::BeltMotor(std::string id) : SpriteBlock(std::move(id), "Belt Motor", 60.0f, getStateNames()) {
    withMetalSounds();
}

const std::vector<std::string>& BeltMotor::getStateNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 0; i < 32; ++i)
            list.push_back(formatString("$+$+$+", (i & 16) ? "active" : "inactive", Side(i & 3).name(), (i >> 2) & 3));
        return list;
    }();
    return names;
}

bool BeltMotor::canManuallyDig() { return true; }

bool BeltMotor::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    return MachineBlockRules::placeFacingAway(actor, meta);
}

Sound& BeltMotor::getBackgroundSound(uint8_t meta) { return (meta & 16) ? Sound::motor : Sound::NONE; }
