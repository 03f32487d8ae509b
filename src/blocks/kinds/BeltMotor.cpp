/*
 * A belt-driving block whose meta packs three fields: the side in bits 0 and 1, an animation step
 * in bits 2 and 3, and the active flag in the bit of value 16. The look, sound and carrying of
 * entities all read that meta, and onInteract rewrites it after stepping the belt by hand.
 */
#include "blocks/kinds/BeltMotor.h"

#include "World/Belt.h"
#include "World/LocalWorld.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/RGBABytes.h"
#include "entities/Player.h"
#include "machines/components/BeltComponent.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "machines/MBeltMotor.h"

template class MachineBlockMixin<MBeltMotor>;

BeltMotor::BeltMotor(std::string id) : SpriteBlock(std::move(id), "Belt Motor", 60.0f, getStateNames()) {
    withMetalSounds();
}

// The list index is the meta, so the names must follow its bit layout: 22 is 16 + 4 + 2, giving
// "active", the name of side 2 and step 1.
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

void BeltMotor::onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) {
    // The hit colour selects the action, red before green. A red hit without a motor or output
    // belt ends here and never reaches the default interaction.
    if (hit.r != 0) {
        auto motor = std::dynamic_pointer_cast<MBeltMotor>(world.getMachine(position));
        if (!motor) return;
        uint8_t meta = world.getBlockMeta(position).value_or(0);
        std::shared_ptr<Belt> belt = motor->getComponent<BeltComponent>().getOutputBelt(getMetaOrientation(meta));
        if (!belt) return;
        belt->advance(world);
        world.onBeltUpdated(*belt, false);
        // The tick is read after the belt has advanced. Its two lowest bits become the step, the
        // side is kept and the active bit is dropped: tick 5 with meta 18 gives 4 | 2 = 6.
        world.setBlockMeta(position, static_cast<uint8_t>(((belt->tick << 2) & 12) | (meta & 3)), false);
    } else if (hit.g != 0 && side == Side::Top) {
        world.getBeltManager().tryInsertInto(position, Side::Top, player.selectedStack());
    } else {
        Block::onInteract(world, player, position, side, hit);
    }
}

void BeltMotor::onWalkingOver(World& world, Position position, PhysicsEntity& entity) {
    // A cell without a meta counts as 0, so it is inactive and carries nothing.
    uint8_t meta = world.getBlockMeta(position).value_or(0);
    if (meta & 16) World::carryAlongBelt(entity, getMetaOrientation(meta));
}
