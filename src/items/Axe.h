#pragma once
// The wearing tool for wood. Dug into a grown log it selects, and fells,
// the whole connected tree: every leaves block and grown log reachable
// through side neighbours, sideways and upwards, never down. A felling
// costs one use however many blocks fall.
#include <string>
#include <vector>

#include "items/BasicTool.h"

class Block;
class World;

class Axe : public BasicTool {
public:
    Axe(std::string name, std::string icon, uint32_t maxUses, float power, std::string displayName);

    bool canDig(const ItemStack& stack, const Block& block) const override;
    float getPowerAgainst(const ItemStack& stack, const Block& block) const override;
    float getPower() const { return power; }
    const Sound& getDigSoundFor(const ItemStack& stack, const Block& block) const override;
    void harvest(ItemStack& stack, LocalWorld& world, const glm::vec<3, cint<int>>& position) const override;
    void getSelectedBlocks(const ItemStack& stack, Player& player, LocalWorld& world,
                           const glm::vec<3, cint<int>>& position,
                           std::vector<glm::vec<3, cint<int>>>& out) const override;
    std::string getDisplayName(const ItemStack& stack) const override;

    // The tree walks. Each visits positions depth first (west, east, south,
    // north, up) and ends at the first position whose chunk is not ready;
    // the collecting walk appends what it visits, the felling walk breaks it.
    static void collectTree(World& world, const glm::vec<3, cint<int>>& start,
                            std::vector<glm::vec<3, cint<int>>>& out);
    static void fellTree(LocalWorld& world, const glm::vec<3, cint<int>>& start);

private:
    bool isEffectiveAgainst(const Block& block) const;

    float power;
    std::string displayName;
};
