#pragma once
// The quartz clock's panel: the periods of its four channels and its stored
// energy, each pushed by the host on its own when it changes; the client sets
// one channel's period. The host takes only a channel of the four (the
// period as it comes: 0 keeps the channel dark); a refused call changes
// nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "controllers/InventoryController.h"

class MQuartzClock;

class QuartzClockController : public InventoryController {
public:
    static constexpr int energyCapacity = 1000;
    static constexpr int32_t channelCount = 4;

    explicit QuartzClockController(ControllerChannel& channel);
    ~QuartzClockController() override;

    // Host: binds the machine's stores; keeps it when it is a quartz clock.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: pushes the energy and each period that changed.
    void update() override;
    // Energy items: over the recharge slot by what the cursor holds, in the
    // player's slots by what they hold.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;

    // Client: the periods the sliders show and edit; host: those pushed last.
    uint64_t& periodMirror(int32_t channel) { return periods[static_cast<size_t>(channel)]; }
    const int& getStoredEnergy() const { return storedEnergy; }

    // Index 11 (client).
    Operation<void(int32_t)> showEnergy;
    // Index 12 (client): channel, period.
    Operation<void(int32_t, uint64_t)> showPeriod;
    // Index 13 (host): channel, period.
    Operation<void(int32_t, uint64_t)> setPeriod;

private:
    static bool isChannel(int32_t channel) { return channel >= 0 && channel < channelCount; }
    // The bound clock while it stands; null once it is being removed.
    MQuartzClock* liveClock() const;

    std::shared_ptr<MQuartzClock> clock;
    std::array<uint64_t, channelCount> periods{};
    int storedEnergy = 0;
};
