#pragma once
// A cooking pot of stone or iron. Meta bits 0-1: the heat level; bit 2: lit;
// both written by the machine.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MPot;

class Pot : public SpriteBlock, public MachineBlockMixin<MPot> {
public:
    Pot(std::string id, bool iron);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites(const std::string& material);
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    glm::vec3 getLightColor(uint8_t meta) override;
    float getLightVariance(uint8_t meta) override;
    glm::ivec3 getLightOffset(uint8_t meta) override;
    Sound& getBackgroundSound(uint8_t meta) override;
    // Flames while the pot burns (meta bit 2).
    void getEffects(uint8_t meta, glm::vec3 position, std::vector<std::shared_ptr<BlockEffect>>& out) override;
    // A bowl seven eighths high.
    void getCollisionBoxes(World& world, Position position, std::vector<BoundingBox<fixed>>& out) override;
    bool isIron() const { return iron; }

private:
    bool iron;
};

extern template class MachineBlockMixin<MPot>;
