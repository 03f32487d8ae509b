#include "blocks/kinds/FarmLand.h"

#include "World/LocalWorld.h"
#include "blocks/BlockRegistry.h"
#include "core/Format.h"
#include "items/ItemStack.h"

FarmLand::FarmLand(std::string name) : SpriteBlock(std::move(name), "Farm land", 90, "dirt", makeSprites()) {
    withDustSounds();
}

std::vector<SpriteBlock::Sprite> FarmLand::makeSprites() {
    std::vector<Sprite> states;
    for (const char* orientation : {"xorient", "yorient"}) {
        for (int water = 0; water < 4; ++water) {
            for (int nutrition = 0; nutrition < 4; ++nutrition) {
                Sprite state;
                state.name = formatString("$+/water$+/fertility$+", orientation, water, nutrition);
                std::string dry = formatString("farmland/$+/water0/fertility$+", orientation, nutrition);
                std::string side =
                    water > 0 ? formatString("farmland/$+/wetSide/fertility$+", orientation, nutrition) : dry;
                std::string top = formatString("farmland/$+/water$+/fertility$+", orientation, water, nutrition);
                state.faceTextures = {side, side, dry, dry, dry, top};
                state.boxes.emplace_back(0, 0, 0, 8, 8, 7);
                for (int y = 1; y < 8; y += 2) state.boxes.emplace_back(0, y, 7, 8, y + 1, 8);
                int h = water == 3 ? 4 : water;
                for (int y = 0; y < 8; y += 2) state.boxes.emplace_back(4 - h, y, 7, 4 + h, y + 1, 8);
                states.push_back(std::move(state));
            }
        }
    }
    return states;
}

void FarmLand::getCollisionBoxes(World&, Position position, std::vector<BoundingBox<fixed>>& out) {
    out.emplace_back(fixed(position.x), fixed(position.y), fixed(position.z), fixed(position.x + 1),
                     fixed(position.y + 1), fixed(position.z + 1));
}

void FarmLand::getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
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
