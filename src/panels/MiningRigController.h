#pragma once
// The mining rig's panel: the host pushes the rig's filter of kept items
// when it changed, and its statistics, trigger channels, lasers and steel
// pipes whenever one of them changed; the client edits the filter and maps
// the rig's three triggers to data channels. The host takes only a trigger
// of the three and a channel of the four; a refused call changes nothing.
#include <array>
#include <memory>
#include <optional>

#include "World/DataLink.h"
#include "controllers/InventoryController.h"
#include "controllers/RemoteItemFilterConfig.h"
#include "machines/MMiningRig.h"

class MiningRigController : public InventoryController {
public:
    using TriggerChannels = std::array<std::optional<DataLink::Channel>, 3>;

    explicit MiningRigController(ControllerChannel& channel);
    ~MiningRigController() override;

    // Host: binds the rig's storage; keeps the rig when it is one.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: the filter, then the status when it changed.
    void update() override;

    // Indices 11 to 14: the rig's filter of kept items.
    RemoteItemFilterConfig filterConfig;

    // Mirrors: what the client shows, what the host pushed last.
    MMiningRig::Stats stats;
    TriggerChannels triggerChannels;
    int lasers = 0;
    int steelPipes = 0;

    // Index 15 (client): statistics, trigger channels, lasers, steel pipes.
    Operation<void(MMiningRig::Stats, TriggerChannels, int32_t, int32_t)> showState;
    // Index 16 (host): the channel a trigger drives, or none.
    Operation<void(MMiningRig::Trigger, std::optional<DataLink::Channel>)> setTriggerChannel;

private:
    // The bound machine while it stands in the world; null once it is gone.
    MMiningRig* bound() const;
    std::shared_ptr<MMiningRig> rig;
};
