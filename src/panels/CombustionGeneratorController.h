#pragma once
// The combustion generator's panel: its supply slot (petrol containers) and
// drain slot (batteries), the petrol tank, the stored energy and the on/off
// switch. The host pushes the three values together whenever one changes;
// the client sends the switch.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "controllers/InventoryController.h"

class MCombustionGenerator;

class CombustionGeneratorController : public InventoryController {
public:
    // Yellow: the supply slot and the player's petrol containers.
    static const glm::vec4 petrolHighlightColor;

    explicit CombustionGeneratorController(ControllerChannel& channel);
    ~CombustionGeneratorController() override;

    // Host: binds the machine's stores; keeps it when it is a combustion generator.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: after the base's update, pushes the switch, petrol and energy when one changed.
    void update() override;
    // The supply slot lights up yellow for a petrol container on the cursor,
    // the drain slot for a battery; the player's slots for batteries and
    // petrol containers.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;

    // Client: the mirrors the widgets read (the switch edits its own);
    // host: the values last pushed.
    const std::string& getFuelName() const { return fuelName; }
    bool& switchState() { return switchedOn; }
    bool isSwitchedOn() const { return switchedOn; }
    const int& getPetrolLevel() const { return petrolLevel; }
    const int& getStoredEnergy() const { return storedEnergy; }

    // Index 11 (client): switched on, petrol level, stored energy.
    Operation<void(bool, int32_t, int32_t)> showState;
    // Index 12 (host): switches the generator on or off.
    Operation<void(bool)> setSwitch;

private:
    std::string fuelName = "main:petrol";
    std::shared_ptr<MCombustionGenerator> generator;
    bool switchedOn = false;
    int petrolLevel = 0;
    int storedEnergy = 0;
};
