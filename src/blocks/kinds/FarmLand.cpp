/*
 * Models soil whose meta holds its look, nutrition and water, with the 32 sprites built in meta
 * order. Placement and sideways updates start a delayed check, which onSignal passes to
 * checkWater. A successful draw starts another check, while one that finds no source ends the
 * chain until something schedules a new one. Interaction with a fluid container raises the same
 * water level directly.
 */
#include "blocks/kinds/FarmLand.h"

#include "World/LocalWorld.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/FluidBlock.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "items/IFluidContainingItem.h"
#include "items/Item.h"
#include "items/ItemStack.h"

FarmLand::FarmLand(std::string name) : SpriteBlock(std::move(name), "Farm land", 90, "dirt", makeSprites()) {
    withDustSounds();
}

std::vector<SpriteBlock::Sprite> FarmLand::makeSprites() {
    std::vector<Sprite> states;
    // The nesting must follow the meta bits: index = orientation * 16 + water * 4 + nutrition.
    // Meta 14 is thus the first orientation with water 3 and nutrition 2.
    for (const char* orientation : {"xorient", "yorient"}) {
        for (int water = 0; water < 4; ++water) {
            for (int nutrition = 0; nutrition < 4; ++nutrition) {
                Sprite state;
                state.name = formatString("$+/water$+/fertility$+", orientation, water, nutrition);
                std::string dry = formatString("farmland/$+/water0/fertility$+", orientation, nutrition);
                std::string side =
                    water > 0 ? formatString("farmland/$+/wetSide/fertility$+", orientation, nutrition) : dry;
                std::string top = formatString("farmland/$+/water$+/fertility$+", orientation, water, nutrition);
                // Only the first two faces change when wet; the next three stay dry and the last
                // is the top.
                state.faceTextures = {side, side, dry, dry, dry, top};
                state.boxes.emplace_back(0, 0, 0, 8, 8, 7);
                // Ridges fill the odd rows of the top eighth.
                for (int y = 1; y < 8; y += 2) state.boxes.emplace_back(0, y, 7, 8, y + 1, 8);
                // Half the width of the strips between the ridges. Levels 0 to 3 give widths 0, 2,
                // 4 and 8 eighths, so only the highest level fills the furrow.
                int h = water == 3 ? 4 : water;
                for (int y = 0; y < 8; y += 2) state.boxes.emplace_back(4 - h, y, 7, 4 + h, y + 1, 8);
                states.push_back(std::move(state));
            }
        }
    }
    return states;
}

void FarmLand::getCollisionBoxes(World&, Position position, std::vector<BoundingBox<fixed>>& out) {
    // Collision uses the full cell, so bodies do not sink into the furrows that the sprite shows.
    out.emplace_back(fixed(position.x), fixed(position.y), fixed(position.z), fixed(position.x + 1),
                     fixed(position.y + 1), fixed(position.z + 1));
}

void FarmLand::getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    // The yield falls with the nutrition: spent land gives sand, fully fertile land grass.
    // Unreadable meta counts as 0 and gives sand.
    static const char* const byNutrition[4] = {"main:sand", "main:dirt", "main:dirt", "main:grass"};
    int nutrition = getNutritionFromMeta(world.getBlockMeta(position).value_or(0));
    out.push_back(blockRegistry.getBlockByName(byNutrition[nutrition]).toItemStack(1));
}

bool FarmLand::canManuallyDig() {
    return true;
}

bool FarmLand::isFluidInteractable() {
    return true;
}

void FarmLand::scheduleWaterCheck(LocalWorld& world, Position position) {
    // Without this, each update would add one more check; with it, an update restarts the wait.
    world.cancelSignals(position);
    world.sendSignal(position, waterCheckCode, static_cast<int>(world.generateRandom() % 60) + 60);
}

void FarmLand::onPlaced(LocalWorld& world, Chunk&, Position position) {
    scheduleWaterCheck(world, position);
}

void FarmLand::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    // Updates from above and below are ignored because checkWater draws only from the four
    // horizontal neighbours.
    if (!side.isZ()) scheduleWaterCheck(world, position);
}

void FarmLand::onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& color) {
    ItemStack& stack = player.selectedStack();
    uint8_t meta = world.getBlockMeta(position).value_or(0);
    int water = getWaterLevelFromMeta(meta);
    auto* fluidItem = stack.isEmpty() ? nullptr : dynamic_cast<IFluidContainingItem*>(stack.getItem());
    // The level is tested before the pull, so land already at 3 takes nothing from the item. Any
    // amount other than 64 leaves the land as it is and passes the click on.
    if (fluidItem && water < 3 && fluidItem->pullFluid(stack, "main:water", 64) == 64) {
        world.setBlockMeta(position, makeUpdatedMeta(meta, getNutritionFromMeta(meta), water + 1), true);
        return;
    }
    Block::onInteract(world, player, position, side, color);
}

void FarmLand::onSignal(LocalWorld& world, Position position, uint32_t code) {
    if (code == waterCheckCode) checkWater(world, position);
    else Block::onSignal(world, position, code);
}

void FarmLand::checkWater(LocalWorld& world, Position position) {
    uint8_t meta = world.getBlockMeta(position).value_or(0);
    int water = getWaterLevelFromMeta(meta);
    // Full land stops here without scheduling; later use of its water has to start a new check.
    if (water == 3) return;
    bool gained = false;
    for (Side side : {Side::South, Side::West, Side::East, Side::North}) {
        Position n = position + side.out();
        Block* neighbor = world.getBlockAt(n);
        // An unreadable neighbour postpones the decision by one step. Sides earlier in the list
        // may already have supplied water.
        if (!neighbor) {
            world.sendSignal(position, waterCheckCode, 1);
            return;
        }
        uint8_t nm = world.getBlockMeta(n).value_or(0);
        auto* fluid = dynamic_cast<FluidBlock*>(neighbor);
        // Taking a level costs a water cell 16 of its meta, and 15 is the least that will do. A
        // cell at 15 is emptied whole, since subtracting 16 would wrap; a cell at 20 keeps 4.
        if (fluid && fluid->getFluidName() == "main:water" && nm >= 15) {
            if (nm == 15) {
                world.setBlockAt(n, 0, 0, true);
            } else {
                world.setBlockMeta(n, static_cast<uint8_t>(nm - 16), true);
                // Wakes the fluid cell one step later, after its amount has changed.
                world.sendSignal(n, 0, 1);
            }
            gained = true;
            break;
        }
        // The gap must be at least 2: levels 3 and 1 become 2 and 2. With a gap of 1 the two cells
        // would merely swap levels and could pass the same water back and forth.
        if (dynamic_cast<FarmLand*>(neighbor) && getWaterLevelFromMeta(nm) >= water + 2) {
            world.setBlockMeta(n, makeUpdatedMeta(nm, getNutritionFromMeta(nm), getWaterLevelFromMeta(nm) - 1), true);
            gained = true;
            break;
        }
    }
    // Nothing is rescheduled after a failed draw, so dry land without a source does not keep
    // polling.
    if (!gained) return;
    // Only one level is gained per check, from the first source found, and the next check is
    // scheduled for more.
    world.setBlockMeta(position, makeUpdatedMeta(meta, getNutritionFromMeta(meta), water + 1), true);
    scheduleWaterCheck(world, position);
}
