#pragma once
// A server's folder as the benchmarks make it in the working folder: the
// world's store with a new world's index, and the simulated players' accounts.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "net/UserDB.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "worldgen/SurvivalWorldType.h"

#include "ServerBench.h"

namespace benchutil {

// The seed of the survival world the benchmarks of logins and views share.
constexpr uint64_t survivalSeed = 13425123594164554762ull;

// server/world.kelmorvane with a new world of the type and settings, and the records given beside its index.
inline void makeWorldStore(const std::string& type, const WorldTypeSettings& worldSettings,
                           std::map<std::string, std::vector<uint8_t>> records = {}) {
    WorldIndex index = WorldIndex::create(false, WorldAvatar{0});
    index.setSettings(type, worldSettings);
    index.serialize(records["windex.dat"]);
    AtomicDataStore store;
    store.create("server/world.kelmorvane");
    store.update(records, 0);
}

// server/world.kelmorvane with the survival world of the shared seed.
inline void makeSurvivalWorld() {
    makeWorldStore("main:survival", *SurvivalWorldType::createSettingsWithSeed(survivalSeed));
}

// The accounts the benchmark makes are approved at once.
inline void approveNewAccounts() {
    settings.allowRegisterRequests = true;
    settings.autoApproveRegisterRequests = true;
}

// The accounts p0 ... p<count - 1>, password "pw".
inline void createPlayers(UserDB& users, int count) {
    for (int i = 0; i < count; ++i) users.createUser(playerName(i), "pw", false);
}

} // namespace benchutil
