#pragma once
// The oil refinery's panel: the switch, the oil and petrol in its tanks and
// its stored energy, pushed by the host whenever one of them changes; the
// client sends the switch. Slots that fit what the cursor holds light up.
#include <memory>
#include <string>

#include "controllers/InventoryController.h"

class MOilRefinery;

class OilRefineryController : public InventoryController {
public:
    static constexpr int tankCapacity = 20000;
    static constexpr int energyCapacity = 1000;

    explicit OilRefineryController(ControllerChannel& channel);
    ~OilRefineryController() override;

    // Host: binds the machine's stores; keeps it when it is a refinery.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: after the base's update, pushes the four values when one changed.
    void update() override;
    // Oil and petrol containers and energy items, by what the cursor holds
    // over the machine's slots and by the stack in the player's own.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;

    // The mirrors the panel shows; the switch widget flips its own.
    bool& switchMirror() { return switchedOn; }
    bool isSwitchedOn() const { return switchedOn; }
    const int& getOilLevel() const { return oilLevel; }
    const int& getPetrolLevel() const { return petrolLevel; }
    const int& getStoredEnergy() const { return storedEnergy; }

    // Index 11 (client): switch, oil, petrol, energy.
    Operation<void(bool, int32_t, int32_t, int32_t)> showState;
    // Index 12 (host): switches the refinery on or off.
    Operation<void(bool)> setSwitch;

private:
    // The bound refinery while it stands; null once it is being removed.
    MOilRefinery* liveRefinery() const;

    std::shared_ptr<MOilRefinery> refinery;
    bool switchedOn = false;
    int oilLevel = 0;
    int petrolLevel = 0;
    int storedEnergy = 0;
};
