#pragma once
// Remembers players by role (the one who placed the machine), so that the
// machine can grant them achievements later.
//
// State: u32 count; each key, 0x00, player name, 0x00.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "machines/Machine.h"

class Player;

class AttributionComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;
    // The player who placed the machine.
    static const char* const placedKey;

    explicit AttributionComponent(Machine& machine);
    ~AttributionComponent() override;

    // Keeps the first name recorded under the key.
    void attribute(const std::string& key, const Player& player);
    // Grants the achievement to the recorded player when that player is in
    // the world; otherwise nothing, and the record stays. Machines call it
    // every working step: a view of the key makes no string.
    void grantAchievementFor(std::string_view key, const std::string& milestoneId, int achievementBit);
    // Keys compare with views too (std::less<>).
    using Attributions = std::map<std::string, std::string, std::less<>>;
    const Attributions& getAttributions() const { return attributions; }

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    Attributions attributions;
};
