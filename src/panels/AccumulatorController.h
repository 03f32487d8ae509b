#pragma once
// The accumulator's panel: its supply and drain slots and a gauge of the
// stored energy, which the host pushes whenever it changes.
#include <cstdint>
#include <memory>

#include <glm/vec4.hpp>

#include "controllers/InventoryController.h"

class MAccumulator;

class AccumulatorController : public InventoryController {
public:
    explicit AccumulatorController(ControllerChannel& channel);
    ~AccumulatorController() override;

    // Host: binds the machine's stores; keeps it when it is an accumulator.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: after the base's update, pushes the stored energy when it changed.
    void update() override;
    // Both machine slots light up while the cursor holds an energy item; the
    // player's slots when they hold one.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;

    // Client: the mirror the gauge reads; host: the value last pushed.
    const int& getEnergy() const { return energy; }

    // Index 11 (client): the stored energy.
    Operation<void(int32_t)> showEnergy;

private:
    std::shared_ptr<MAccumulator> accumulator;
    int energy = 0;
};
