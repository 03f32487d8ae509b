/*
 * Builds a world header in memory from the type id and its options, then creates a store and
 * commits the header as its single file. Everything the user can mistype is checked before the
 * store is created, so a wrong type or option leaves no new file behind.
 */
#include "devtool/MkWorldCommand.h"

#include "core/Log.h"
#include "devtool/CommandSupport.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"
#include "worldgen/WorldTypeSettings.h"

int MkWorldCommand::execute(const std::vector<std::string>& args) {
    if (!devtool::hasAtLeastArguments(args, 4, "Syntax: mkworld <filename> <type> [options...]")) return 1;
    const std::string& typeID = args[3];
    WorldType* type = worldTypeRegistry.getByID(typeID);
    if (!type) {
        Log::error("Unknown world type.");
        return 1;
    }
    WorldIndex index = WorldIndex::create(false, WorldAvatar{0});
    // The count check above keeps this subtraction from wrapping; with exactly four arguments the
    // option count is 0.
    auto settings = type->parseSettingsFromCmdArgs(args.data() + 4, args.size() - 4);
    if (!settings) return 1;
    index.setSettings(typeID, *settings);

    AtomicDataStore store;
    if (!store.create(args[2])) {
        Log::error(store.getError());
        return 1;
    }
    std::vector<uint8_t> header;
    index.serialize(header);
    if (!devtool::commitFiles(store, {{"windex.dat", std::move(header)}}, "Creating the world")) return 1;
    Log::info("World created successfully.");
    return 0;
}
