#pragma once
// Worn, they make sprinting faster until they wear out after `durability`
// steps of sprinting.
//
// State: the steps of wear used as an int32, 0 to the durability; a decoded
// value outside that range fails the state.
#include <cstdint>
#include <string>

#include "items/IEquipment.h"
#include "items/StatefulItem.h"

class Shoes : public StatefulItem<int32_t>, public IEquipment {
public:
    Shoes(std::string name, std::string displayName, std::string icon, int32_t durability, float acceleration);

    int32_t getUsedSteps(const ItemStack& stack) const { return state(stack); }
    int32_t getDurability() const { return durability; }
    const std::string& getIcon() const { return icon; }

    std::string getDisplayName(const ItemStack& stack) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;

    float getAcceleration(const ItemStack& stack) const override;
    float generateAcceleration(ItemStack& stack) const override;
    // Whether they still speed the wearer up, as new or worn-out shoes.
    ItemStack shownToOthers(const ItemStack& stack) const override;
    std::string getEquipmentDesc() const override;

protected:
    bool acceptsState(const int32_t& used) const override { return used >= 0 && used <= durability; }

private:
    std::string displayName;
    std::string icon;
    int32_t durability;
    float acceleration;
};
