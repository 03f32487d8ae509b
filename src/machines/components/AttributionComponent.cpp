/*
 * Maps role keys to player names and later uses a name to find the player in the world and grant
 * an achievement. Since names are stored rather than players, a record outlives the player's stay
 * in the world and is saved with the machine.
 */
#include "machines/components/AttributionComponent.h"

#include "World/LocalWorld.h"
#include "entities/Player.h"
#include "serial/SerialContainers.h"

const char* const AttributionComponent::tagName = "main:attributionComponent";
const char* const AttributionComponent::placedKey = "main:Machine:Placed";
uint64_t AttributionComponent::compId = 0;

AttributionComponent::AttributionComponent(Machine& machine) : MachineComponent(machine) {}

AttributionComponent::~AttributionComponent() = default;

void AttributionComponent::attribute(const std::string& key, const Player& player) {
    // emplace does nothing when the key exists, so a later player never replaces the first.
    attributions.emplace(key, player.getName());
}

void AttributionComponent::grantAchievementFor(std::string_view key, const std::string& milestoneId,
                                               int achievementBit) {
    auto found = attributions.find(key);
    if (found == attributions.end()) return;
    const std::string& name = found->second;
    // The callback cannot end the visit, so this flag makes it skip everyone after the first
    // match.
    bool granted = false;
    machine.getWorld().forEachPlayer([&](Player& player) {
        if (granted || player.getName() != name) return;
        player.achieve(milestoneId, achievementBit);
        granted = true;
    });
}

void AttributionComponent::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, attributions);
}

void AttributionComponent::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, attributions);
}
