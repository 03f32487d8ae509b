/*
 * Upgrades an older world by running a chain of steps over file contents staged in memory.
 * initMigrations fills the static chain shared by all migrators and has to run before migrate,
 * which otherwise finds no entry for an older header. migrate decodes the header into locals and
 * the blockTable member, lets the steps change staged files and that table, then encodes the
 * header again.
 */
#include "storage/WorldMigrator.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "core/UniqueID.h"
#include "serial/SerialContainers.h"
#include "storage/AtomicDataStore.h"
#include "storage/MigrationSteps.h"
#include "storage/WorldAvatar.h"
#include "storage/WorldIndex.h"

std::vector<WorldMigrator::Migration> WorldMigrator::migrations;

namespace {

bool noChange(WorldMigrator&) { return true; }

} // namespace

WorldMigrator::WorldMigrator(AtomicDataStore& store, FileMap& files) : store(store), files(files) {}

void WorldMigrator::addMigration(Version version, std::function<bool(WorldMigrator&)> step) {
    migrations.push_back(Migration{version, std::move(step)});
}

void WorldMigrator::initMigrations() {
    // One entry per version from 0.0.15 to the one before this build, in
    // ascending order; each upgrades to the next patch version.
    const std::pair<uint8_t, bool (*)(WorldMigrator&)> changing[] = {
        {15, MigrationSteps::convertPlayerFiles},     {23, MigrationSteps::convertChunkFiles},
        {26, MigrationSteps::convertCrates},          {28, MigrationSteps::convertReactorsAndRigs},
        {29, MigrationSteps::convertPotsAndProcessors}, {30, MigrationSteps::convertSupplyAndDrainMachines},
        {31, MigrationSteps::addAnchorsAndTrimCrates}, {34, MigrationSteps::renameOres},
    };
    // If this build were 0.0.35, the chain would hold patches 15 to 34. Versions without a
    // conversion still need their noChange entry, because migrate looks for the exact version and
    // refuses a world it can't find.
    for (uint8_t patch = 15; patch < Version::ofThisBuild.patch; ++patch) {
        auto step = std::find_if(std::begin(changing), std::end(changing),
                                 [patch](const auto& entry) { return entry.first == patch; });
        addMigration(Version{0, 0, patch}, step != std::end(changing) ? step->second : noChange);
    }
}

std::vector<uint8_t>& WorldMigrator::getFile(const std::string& name) {
    // try_emplace leaves an existing entry alone, so a later step sees what earlier steps staged
    // rather than the stored contents. std::unordered_map keeps references to its elements valid
    // when it grows.
    auto [entry, inserted] = files.try_emplace(name);
    if (inserted) store.read(name, entry->second);
    return entry->second;
}

void WorldMigrator::remapBlockTable(const std::unordered_map<std::string, std::string>& names) {
    // Each position is looked up once: with a to b and b to c in the map, an entry a becomes b,
    // not c.
    for (size_t i = 0; i < blockTable.size(); ++i) {
        auto renamed = names.find(blockTable[i]);
        if (renamed == names.end()) continue;
        Log::info(formatString("Remapping block ID $+: '$+' -> '$+'", i, blockTable[i], renamed->second));
        blockTable[i] = renamed->second;
    }
}

bool WorldMigrator::fail(std::string reason) {
    Log::error(reason);
    // The text reaches getError only if the step then returns false; migrate ignores it after a
    // step that returns true.
    failure = std::move(reason);
    return false;
}

void WorldMigrator::migrate() {
    const std::vector<uint8_t>& header = getFile("windex.dat");
    WorldIndex::Signature signature;
    if (!SerialCodec<WorldIndex::Signature>::decode(header.data(), header.size(), signature) ||
        !signature.hasMagic()) {
        error = "This is not a Kelmorvane world.";
        return;
    }
    Version version = signature.getVersion();
    if (version == Version::ofThisBuild) return;

    size_t first = 0;
    while (first < migrations.size() && migrations[first].version != version) ++first;
    if (first == migrations.size()) {
        error = formatString("No migration found for version $+", version);
        return;
    }

    // The header's fields, all of them: a header that ends early is refused
    // rather than rewritten with fields it never held.
    UniqueID id;
    uint32_t flags = 0;
    WorldAvatar avatar{};
    std::string worldTypeID;
    std::vector<uint8_t> settings;
    size_t fixed = WorldIndex::SignatureSize;
    // The table is read into the member, not a local, so that steps can change it through
    // remapBlockTable.
    if (!deserialize(header.data() + fixed, header.size() - fixed, id, flags, avatar, worldTypeID, settings,
                     blockTable)) {
        error = "The windex.dat file is corrupted.";
        return;
    }

    for (size_t i = first; i < migrations.size(); ++i) {
        Log::info(formatString("Applying migrations for $+", migrations[i].version));
        if (!migrations[i].step(*this)) {
            error = failure.empty() ? "Migration failed." : failure;
            return;
        }
    }

    // Built in a separate buffer because `header` refers to the staged entry that is replaced at
    // the end. The fields go out in the order they were read; the 16 extra bytes are only a
    // reservation, and longer names just make the vector grow.
    std::vector<uint8_t> rewritten;
    rewritten.reserve(header.size() + 16);
    rewritten.insert(rewritten.end(), signature.magic, signature.magic + sizeof signature.magic);
    serializeInto(rewritten, Version::ofThisBuild.major, Version::ofThisBuild.minor, Version::ofThisBuild.patch, id,
                  flags, avatar, worldTypeID, settings, blockTable);
    getFile("windex.dat") = std::move(rewritten);
}
