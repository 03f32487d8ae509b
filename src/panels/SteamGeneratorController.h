#pragma once
// The steam generator's panel, a picture of the machine: its temperature,
// water, burning fuel and stored energy, all pushed by the host whenever one
// of them changes. It sends no commands of its own; fuel, water containers
// and energy items light up over the slots that take them, and fuel stacks
// tell how long they burn.
#include <cstdint>
#include <memory>
#include <string>

#include "controllers/InventoryController.h"

class MSteamGenerator;

class SteamGeneratorController : public InventoryController {
public:
    static constexpr int waterCapacity = 20000;
    static constexpr int energyCapacity = 1000;

    explicit SteamGeneratorController(ControllerChannel& channel);
    ~SteamGeneratorController() override;

    // Host: binds the machine's stores; keeps it when it is a steam generator.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: after the base's update, pushes the five values when one changed.
    void update() override;
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;
    // How long a fuel stack burns, in every group.
    void getExtraToolTipLines(const std::string& group, int slot, ItemStack& stack, ToolTip& tip) override;

    // The fluid the water gauge shows.
    const std::string& getWaterFluid() const { return waterFluid; }
    const uint32_t& getTemperature() const { return temperature; }
    const int& getWaterLevel() const { return waterLevel; }
    const uint32_t& getFuelLeft() const { return fuelLeft; }
    const uint32_t& getFuelBatch() const { return fuelBatch; }
    const int& getStoredEnergy() const { return storedEnergy; }

    // Index 11 (client): temperature, water, fuel left, fuel batch, energy.
    Operation<void(uint32_t, int32_t, uint32_t, uint32_t, int32_t)> showState;

private:
    // The bound generator while it stands; null once it is being removed.
    MSteamGenerator* liveGenerator() const;

    const std::string waterFluid = "main:water";
    std::shared_ptr<MSteamGenerator> generator;
    uint32_t temperature = 0;
    int waterLevel = 0;
    uint32_t fuelLeft = 0;
    uint32_t fuelBatch = 0;
    int storedEnergy = 0;
};
