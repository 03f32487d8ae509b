#pragma once
// The pump's panel: the fluid in its buffer, its rate, its switch and the
// fluid it is told to take, pushed by the host whenever one of them changes;
// the client switches it, sets the rate (1 to 1000) and the fluid (a
// registered one, or any), and pumps one step by hand. A refused command
// changes nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "controllers/InventoryController.h"

class MPump;

class PumpController : public InventoryController {
public:
    explicit PumpController(ControllerChannel& channel);
    ~PumpController() override;

    bool isBusy() override { return false; }
    // Host: binds the machine's stores; keeps it when it is a pump.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: after the base's update, pushes the five values when one changed.
    void update() override;

    // Client: the values shown and edited; host: those pushed last.
    const std::string& getBufferedFluid() const { return bufferedFluid; }
    const uint32_t& getBufferedAmount() const { return bufferedAmount; }
    uint32_t& rateMirror() { return rate; }
    bool& switchMirror() { return switchedOn; }
    std::optional<std::string>& selectedFluidMirror() { return selectedFluid; }

    // Index 11 (host): one pumping step by hand, without energy or switch.
    Operation<void()> pumpManually;
    // Index 12 (client): buffered fluid, rate, buffered amount, switch, selected fluid.
    Operation<void(std::string, uint32_t, uint32_t, bool, std::optional<std::string>)> showState;
    // Index 13 (host).
    Operation<void(bool)> setSwitch;
    // Index 14 (host): taken only from 1 to 1000.
    Operation<void(uint32_t)> setRate;
    // Index 15 (host): a registered fluid, or none for any.
    Operation<void(std::optional<std::string>)> selectFluid;

private:
    // The bound pump while it stands; null once it is being removed.
    MPump* livePump() const;

    std::shared_ptr<MPump> pump;
    std::string bufferedFluid;
    uint32_t rate = 1000;
    uint32_t bufferedAmount = 0;
    bool switchedOn = false;
    std::optional<std::string> selectedFluid;
};
