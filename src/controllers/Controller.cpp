/*
 * Runs the host and client halves of a panel's remote operations. Outgoing calls get an id and
 * park a resolver in the pending table until the return arrives; incoming calls are looked up by
 * index in the operations table. The constructor registers the two chip operations first, so those
 * of derived classes start at index 2. A bound machine adds a reach check, which update and
 * dispatch both turn into a close request.
 */
#include "controllers/Controller.h"

#include <cmath>

#include "World/World.h"
#include "controllers/ControllerChannel.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "items/MemoryChip.h"
#include "machines/Machine.h"
#include "machines/MachineConfig.h"

Controller::Controller(ControllerChannel& channel)
    : openingPosition(channel.getPlayer().getPosition()), channel(channel), player(channel.getPlayer()),
      world(channel.getPlayer().getWorld()) {
    saveConfigOp = std::make_unique<Operation<ItemStack(RGBABytes)>>(this, RunsOn::Host, [this](RGBABytes color) {
        // A reference, so saving to the chip changes the stack the player holds; the returned copy
        // carries the result to the caller.
        ItemStack& cursor = player.getCursorStack();
        if (!machine || isMachineGone()) return cursor;
        MachineConfig config;
        machine->saveConfig(config);
        // With anything but a memory chip on the cursor, the stack is answered unchanged.
        if (auto* chip = cursor.getItemAs<MemoryChip>()) chip->save(cursor, config, color);
        return cursor;
    });
    loadConfigOp = std::make_unique<Operation<bool()>>(this, RunsOn::Host, [this]() {
        ItemStack& cursor = player.getCursorStack();
        auto* chip = cursor.getItemAs<MemoryChip>();
        if (!chip) {
            Sound::itemClick.play();
            return false;
        }
        if (!machine || isMachineGone()) return false;
        return machine->loadConfig(chip->getConfig(cursor));
    });
}

Controller::~Controller() = default;

Controller::RunsOn Controller::getRunsOnPolicy() const {
    return world.isLocal() ? RunsOn::Host : RunsOn::Client;
}

bool Controller::isMachineGone() const {
    return machine && machine->isDetached();
}

bool Controller::isOutOfReach() const {
    if (!machine) return false;
    if (machine->isDetached()) return true;
    // Per axis in double, then squared and summed in single precision.
    const auto& now = player.getPosition();
    float sum = 0;
    for (int a = 0; a < 3; ++a) {
        // The raw values are scaled by 2^-32, so a raw difference of 2^32 is one block.
        long long raw = static_cast<long long>(now[a].getRaw() - openingPosition[a].getRaw());
        double delta = static_cast<double>(raw) * std::ldexp(1.0, -32);
        float d = static_cast<float>(delta);
        sum += d * d;
    }
    // The distance is straight-line: 1.5 blocks along two axes gives sqrt(4.5), about 2.12, and is
    // too far, while exactly 2 is still in reach.
    return std::sqrt(sum) > 2.0f;
}

void Controller::update() {
    if (isOutOfReach()) closeRequested = true;
}

uint8_t Controller::registerOperation(Dispatcher dispatcher) {
    // The limit of 256 keeps the highest index at 255, the largest a uint8_t holds.
    if (operations.size() >= maxOperations) crash("Too many commands registered against controller!");
    operations.push_back(std::move(dispatcher));
    return static_cast<uint8_t>(operations.size() - 1);
}

bool Controller::hasPeer() const {
    return channel.hasPeer();
}

void Controller::sendCall(uint8_t index, Resolver resolver, std::vector<uint8_t> arguments) {
    uint64_t callId = nextCallId++;
    // Stored before sending, so the resolver is already in place whenever the return comes.
    pending.emplace(callId, std::move(resolver));
    // A peer that never answers must not make the table grow without end.
    if (callId > maxPendingResults) pending.erase(callId - maxPendingResults);
    channel.remoteCall(index, callId, arguments);
}

void Controller::sendReturn(uint64_t callId, std::vector<uint8_t> result) {
    channel.remoteReturn(callId, result);
}

void Controller::logPolicyViolation() const {
    world.onRefusedRequest(player, "RunsOn policy violation!");
}

void Controller::dispatch(uint64_t callId, uint8_t index, const uint8_t* data, size_t length) {
    if (index >= operations.size()) return;
    // The host's rule holds for every call, not only from the next update
    // on: a call that comes after the player left (a teleport in the same
    // step) or after the machine went is not run, and the panel closes.
    if (getRunsOnPolicy() == RunsOn::Host && isOutOfReach()) {
        closeRequested = true;
        return;
    }
    operations[index](callId, data, length);
}

void Controller::resolve(uint64_t callId, const uint8_t* data, size_t length) {
    auto found = pending.find(callId);
    if (found == pending.end()) return;
    // Taken out of the table before it runs: a second return with this id finds nothing, and a
    // continuation may send new calls without disturbing the entry in use.
    Resolver resolver = std::move(found->second);
    pending.erase(found);
    resolver(data, length);
}
