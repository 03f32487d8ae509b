/*
 * Shows a mining rig's filter and status to the client and takes trigger assignments from it.
 * update() lets the filter component do its own synchronisation, then compares the rig with the
 * mirrored status and sends all four values if one differs. Both directions reach the rig through
 * bound(), which yields null once the rig is detached.
 */
#include "panels/MiningRigController.h"

#include "controllers/RemoteDataComponent.h"

// The filter is given a lookup instead of a pointer, so it finds null after the rig is gone and
// does not hold a stale address.
MiningRigController::MiningRigController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      filterConfig(this, [this] { return bound() ? &bound()->getFilterState() : nullptr; }),
      showState(this, RunsOn::Client,
                [this](MMiningRig::Stats newStats, TriggerChannels channels, int32_t laserCount, int32_t pipes) {
                    stats = newStats;
                    triggerChannels = channels;
                    lasers = laserCount;
                    steelPipes = pipes;
                }),
      setTriggerChannel(this, RunsOn::Host,
                        [this](MMiningRig::Trigger trigger, std::optional<DataLink::Channel> channel) {
                            if (!bound() || static_cast<size_t>(trigger) >= triggerChannels.size() ||
                                (channel && !RemoteDataComponent::isChannel(*channel)))
                                return;
                            // The mirror is left untouched here, so a changed assignment shows up
                            // as a difference in the next update() and is sent to the client as
                            // confirmation.
                            bound()->setTriggerChannel(trigger, channel);
                        }) {}

MiningRigController::~MiningRigController() = default;

void MiningRigController::onConnect(std::shared_ptr<Machine> boundMachine) {
    rig = std::dynamic_pointer_cast<MMiningRig>(boundMachine);
    bindMachine(boundMachine);
}

void MiningRigController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !bound()) return;
    // Runs ahead of the early return below, otherwise a filter change would wait until the status
    // changed too.
    filterConfig.update();
    const int pipes = rig->getPipesLeft();
    if (stats == rig->getStats() && triggerChannels == rig->getTriggerChannels() && lasers == rig->getLasers() &&
        steelPipes == pipes)
        return;
    stats = rig->getStats();
    triggerChannels = rig->getTriggerChannels();
    lasers = rig->getLasers();
    steelPipes = pipes;
    showState(stats, triggerChannels, lasers, steelPipes);
}

MMiningRig* MiningRigController::bound() const {
    return rig && !rig->isDetached() ? rig.get() : nullptr;
}
