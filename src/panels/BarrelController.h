#pragma once
// The barrel's panel: its supply and drain slots, a gauge of the fluid it
// holds and a caption naming its tier. The host pushes the tier once and
// the fluid's name and amount whenever either changes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec4.hpp>

#include "blocks/kinds/Barrel.h"
#include "controllers/InventoryController.h"

class MBarrel;

class BarrelController : public InventoryController {
public:
    explicit BarrelController(ControllerChannel& channel);
    ~BarrelController() override;

    // Host: binds the machine's stores; keeps it when it is a barrel.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: after the base's update, the tier once, then the fluid when it changed.
    void update() override;
    // Both machine slots light up while the cursor holds a fluid container;
    // the player's slots when they hold one.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;

    // Client: the mirrors the caption and the gauge read; host: the values last pushed.
    const std::optional<BarrelTier>& getTier() const { return tier; }
    const std::string& getFluidName() const { return fluidName; }
    const int& getFluidAmount() const { return fluidAmount; }

    // Index 11 (client): the barrel's tier.
    Operation<void(BarrelTier)> showTier;
    // Index 12 (client): the fluid's name (empty for none) and amount.
    Operation<void(std::string, int32_t)> showFluid;

private:
    std::shared_ptr<MBarrel> barrel;
    std::string fluidName;
    int fluidAmount = 0;
    std::optional<BarrelTier> tier;
};
