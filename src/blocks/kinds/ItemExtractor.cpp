/*
 * Sets up the extractor block, which is placed with its back to a casing or a willing belt machine
 * and puts its output on the far side. Interaction opens its panel, and the running bit of its
 * meta turns on the motor sound.
 */
#include "blocks/kinds/ItemExtractor.h"

#include "World/LocalWorld.h"
#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "machines/IBeltMachine.h"
#include "machines/MItemExtractor.h"

template class MachineBlockMixin<MItemExtractor>;

ItemExtractor::ItemExtractor(std::string id)
    : SpriteBlock(std::move(id), "Item Extractor", 60, "itemExtractor/side", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> ItemExtractor::makeSprites() {
    std::vector<Sprite> sprites;
    // Eight sprites cover metas 0 to 7, but bit 2 does not change the look: 2 and 6 both give
    // "output2".
    for (int i = 0; i < 8; ++i) {
        Sprite sprite;
        sprite.faceTextures.fill("itemExtractor/side");
        sprite.faceTextures[Side::Bottom.asNumber()] = "itemExtractor/electricInput";
        sprite.faceTextures[Side::Top.asNumber()] = "itemExtractor/data";
        // Set after the fill, so that the output replaces one of the four plain sides.
        sprite.faceTextures[i & 3] = "itemExtractor/output";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("output$+", i & 3);
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool ItemExtractor::canManuallyDig() { return true; }

bool ItemExtractor::canPlace(LocalWorld& world, IWorldActor&, Position position, Side side, uint8_t& meta) {
    if (side.isZ()) return false;
    Position back = position + side.out();
    Block* block = world.getBlockAt(back);
    if (!block) return false;
    bool accepted = block->isSuffixed("Casing");
    if (!accepted) {
        // The shared pointer keeps the machine alive while the raw pointer below is in use.
        std::shared_ptr<Machine> machine = world.findMachine(back);
        auto* beltMachine = dynamic_cast<IBeltMachine*>(machine.get());
        accepted = beltMachine && beltMachine->canConnectExtractor(side.opposite());
    }
    // Written only on success; placed with its back on side 2, the extractor gets meta 3.
    if (accepted) meta = static_cast<uint8_t>(side.asNumber() ^ 1);
    return accepted;
}

void ItemExtractor::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position, "main:ItemExtractorController");
}

Sound& ItemExtractor::getBackgroundSound(uint8_t meta) { return (meta & 4) ? Sound::motor : Sound::NONE; }
