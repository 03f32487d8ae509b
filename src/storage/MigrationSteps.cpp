/*
 * Carries out the single steps of the world upgrade, each of which edits the migrator's staged
 * data and returns false at the first failure. Player and chunk files are picked by name from the
 * store's file list and rewritten whole. Machine steps register conversions with a MachineMigrator
 * and let its apply() walk the placed machines. Such a conversion usually reads the old own state
 * through a layout, moves the item list into the item storage component and puts back the rest as
 * the new own state. Steps build on each other's staged results, so their order matters.
 */
#include "storage/MigrationSteps.h"

#include <charconv>
#include <optional>

#include "World/Chunk.h"
#include "core/Format.h"
#include "core/Log.h"
#include "storage/AtomicDataStore.h"
#include "storage/FieldReader.h"
#include "storage/LegacyLayouts.h"
#include "storage/MachineMigrator.h"
#include "storage/MultiBlockAnchorMigrator.h"
#include "storage/WorldMigrator.h"

namespace {

using State = MachineMigrator::State;
using Stack = LegacyLayouts::Stack;
using StoreLayout = LegacyLayouts::StoreLayout;

// The component name under which moveItems() files the stores in a machine's state map.
const std::string itemStorage = "main:itemStorageComponent";

// x × 2^32 truncated toward zero, computed in the value's own precision; false
// when that is no 64-bit number.
template<typename F>
bool toFixedRaw(F x, int64_t& raw) {
    // Scaling by a power of two changes just the exponent, so no digits are lost here. 1.5 gives
    // 6442450944 and -0.5 gives -2147483648; a product too large for the type becomes infinite and
    // fails the range test.
    F product = x * F(4294967296.0);
    constexpr F limit = F(9223372036854775808.0); // 2^63, exact in both precisions
    // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
    // -2^63 still fits and 2^63 does not; casting a value outside the range would be undefined
    // behaviour.
    if (!(product >= -limit && product < limit)) return false;
    raw = static_cast<int64_t>(product);
    return true;
}

// The coordinate parts of "wgrid/<level>/x<X>/y<Y>/z<Z>/grid.dat": each a
// base-10 32-bit number with an optional sign, a multiple of 16.
std::optional<MachineMigrator::Position> chunkOriginOfName(const std::string& name) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t slash = name.find('/', start);
        // For the last part `slash` is npos, and the oversized count makes substr() take the rest
        // of the name.
        parts.push_back(name.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // The six parts are the root, the level, three coordinates and the file name. The caller has
    // already matched the first and the last, and the level may be any text.
    if (parts.size() != 6) return std::nullopt;
    int origin[3];
    for (int axis = 0; axis < 3; ++axis) {
        const std::string& part = parts[2 + static_cast<size_t>(axis)];
        // The length test guarantees a character after the axis letter, which the sign test below
        // reads.
        if (part.size() < 2 || part[0] != "xyz"[axis]) return std::nullopt;
        const char* first = part.data() + 1;
        const char* last = part.data() + part.size();
        // from_chars() accepts a minus sign but no plus, so one plus is skipped here. A lone "+"
        // and "+-16" keep theirs and are then refused by the parse.
        if (*first == '+' && last - first > 1 && first[1] != '-') ++first;
        auto [end, error] = std::from_chars(first, last, origin[axis]);
        // Comparing `end` with `last` refuses trailing characters, as in "x16a". The remainder
        // test works for negative numbers too: -32 leaves 0, while -5 leaves -5 and is refused.
        if (error != std::errc() || end != last || origin[axis] % 16 != 0) return std::nullopt;
    }
    return MachineMigrator::Position(origin[0], origin[1], origin[2]);
}

// A machine's old own state (the section with the empty name) read with its
// layout; nothing, once the damage has been reported, when it is damaged.
template<typename Layout>
std::optional<Layout> readOwnState(MachineMigrator& machines, const State& state) {
    // A machine without own state is read as zero bytes. Layouts with required fields, such as
    // Pot, report that as damage; a crate decodes with no items and is then refused by moveItems()
    // for its slot count.
    static const std::vector<uint8_t> absent;
    auto own = state.find("");
    FieldReader in(own == state.end() ? absent : own->second);
    Layout layout;
    layout.read(in);
    if (in.isDamaged()) {
        // This reports the failure; the empty result only tells the conversion to stop and return
        // false.
        machines.damaged(formatString("its own state: $+", in.getProblem()));
        return std::nullopt;
    }
    return layout;
}

// Deals the stacks into the stores of the item storage component and replaces
// the own state; with another number of stacks than slots, logs the error
// and changes nothing.
bool moveItems(State& state, const std::vector<Stack>& stacks, const std::vector<StoreLayout>& stores,
               const std::string& errorText, std::vector<uint8_t> newOwnState) {
    // The count has to match exactly because dealInto() would silently drop surplus stacks and
    // leave missing ones empty. Empty slots are stacks in the old list too, so a crate holding a
    // single item still brings 60 entries.
    if (stacks.size() != LegacyLayouts::totalSlots(stores)) {
        Log::error(errorText);
        return false;
    }
    // The layout holds its own copies of what it read, so overwriting the old section loses
    // nothing that is still needed.
    state[""] = std::move(newOwnState);
    state[itemStorage] = serialize(LegacyLayouts::dealInto(stores, stacks));
    return true;
}

// A machine whose state after the item list passes through unchanged.
MachineMigrator::Conversion listThenRest(MachineMigrator& machines, std::vector<StoreLayout> stores,
                                         std::function<std::string(size_t stacks)> errorText) {
    // The closure runs later, inside apply(), so it owns its stores and error text. `machines` is
    // held by reference and has to live until apply() returns, which it does as a local of each
    // step.
    return [&machines, stores = std::move(stores), errorText = std::move(errorText)](State& state, const auto&) {
        auto old = readOwnState<LegacyLayouts::ItemListAndRest>(machines, state);
        // The && keeps `old` from being dereferenced when the own state was damaged.
        return old && moveItems(state, old->items, stores, errorText(old->items.size()), old->rest);
    };
}

// The stores declared by a machine kind's inventory layout, dealt in order.
MachineMigrator::Conversion declaredStores(MachineMigrator& machines, std::vector<StoreLayout> stores) {
    // Summed up before `stores` is moved from in the call below.
    size_t total = LegacyLayouts::totalSlots(stores);
    return listThenRest(machines, std::move(stores), [total](size_t found) {
        return formatString(
            "Expected $+ total slots based on the store specifications, but found $+! The migration cannot be applied.",
            total, found);
    });
}

} // namespace

// The counterpart of MachineMigrator::damaged() for files that a step handles directly; callers
// return its result to end the step.
bool MigrationSteps::damaged(WorldMigrator& migrator, const std::string& entry, const std::string& problem) {
    return migrator.fail(formatString("The entry '$+' is damaged: $+.", entry, problem));
}

bool MigrationSteps::convertPlayerFiles(WorldMigrator& migrator) {
    // The names come from the store but the contents from the migrator, so a file that an earlier
    // step emptied is still listed and has to be skipped below.
    for (const std::string& name : migrator.store.getAllFiles()) {
        if (name.compare(0, 8, "players/") != 0 && name != "singleplayer.dat") continue;
        std::vector<uint8_t>& entry = migrator.getFile(name);
        if (entry.empty()) continue; // removed by an earlier step

        LegacyLayouts::OldPlayerRecord old;
        FieldReader in(entry);
        old.read(in);
        if (in.isDamaged()) return damaged(migrator, name, in.getProblem());

        LegacyLayouts::PlayerRecord record;
        if (old.isFixedPointForm()) {
            Log::info(formatString("Converting player file '$+': from fixed-point format (legacyVel=nan)", name));
            // Both sides are raw 32.32 numbers, so they are copied without scaling.
            record.position = old.position;
            record.velocity = old.velocity;
        } else {
            Log::info(formatString("Converting player file '$+': from floating-point format", name));
            std::array<double, 3> position = old.floatingPosition();
            for (size_t k = 0; k < 3; ++k) {
                // The velocity goes through the float instance of toFixedRaw() and the position
                // through the double one, so neither changes precision before it is scaled.
                if (!toFixedRaw(old.legacyVelocity[k], record.velocity[k]))
                    return damaged(migrator, name, "its velocity is no 32.32 number");
                if (!toFixedRaw(position[k], record.position[k]))
                    return damaged(migrator, name, "its position is no 32.32 number");
            }
        }
        record.firstFloat = old.firstFloat;
        record.secondFloat = old.secondFloat;
        // Inventory and equipment take the first 55 entries; the trash starts empty.
        size_t kept = std::min<size_t>(old.inventory.size(), 55);
        // A list of 60 entries is cut to 55; without the cut, dealInto() would put entry 55 into
        // the trash. A shorter list is fine and leaves the remaining slots empty.
        std::vector<Stack> dealt(old.inventory.begin(), old.inventory.begin() + static_cast<std::ptrdiff_t>(kept));
        record.items = LegacyLayouts::dealInto(LegacyLayouts::playerStores, dealt);
        record.name = std::move(old.name);
        record.skin = std::move(old.skin);
        record.milestones = std::move(old.milestones);
        record.flag = old.flag;
        record.pins = std::move(old.pins);

        // `old` owns everything it read, so the entry can be emptied and refilled in place;
        // serializeInto() would otherwise append to the old form.
        entry.clear();
        serializeInto(entry, record);
    }
    return true;
}

bool MigrationSteps::convertChunkFiles(WorldMigrator& migrator) {
    static const std::string suffix = "/grid.dat";
    uint64_t oldTotal = 0, newTotal = 0;
    std::unordered_map<std::string, std::string> convertedFrom; // new path to the old name
    for (const std::string& name : migrator.store.getAllFiles()) {
        // Prefix and suffix take 6 + 9 = 15 characters, so 16 is the shortest name in which they
        // do not touch. Testing the size first also keeps the subtraction below from wrapping.
        if (name.size() < 16 || name.compare(0, 6, "wgrid/") != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // A copy, because the staged entry is cleared further down while the old size is still
        // needed for the log.
        std::vector<uint8_t> old = migrator.getFile(name);
        if (old.empty()) continue; // removed by an earlier step
        std::optional<MachineMigrator::Position> origin = chunkOriginOfName(name);
        if (!origin)
            return damaged(migrator, name,
                           "its name is not wgrid/<level>/x<n>/y<n>/z<n>/grid.dat with chunk coordinates");
        oldTotal += old.size();

        LegacyLayouts::GridFile grid;
        FieldReader in(old);
        grid.read(in);
        if (in.isDamaged()) return damaged(migrator, name, in.getProblem());
        // Has to pass before the cell loop, because blockIdAt() does not check its palette index
        // and the chunk needs ids that fit a cell.
        if (std::string problem = grid.checkCells(); !problem.empty()) return damaged(migrator, name, problem);

        // Built and written by the chunk itself, so that the new file is what
        // the game writes for these cells.
        Chunk chunk(nullptr, *origin);
        chunk.markLoadingComplete();
        chunk.getMonitors() = grid.monitors;
        // This order decides how the palette grows, and so the new file's bytes.
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // One index serves the old cells, the old metas and the new chunk, so all
                    // three have to share the same cell order.
                    uint32_t index = Chunk::cellIndexOf({x, y, z});
                    chunk.setBlockAndMeta({x, y, z}, static_cast<int>(grid.blockIdAt(index)), grid.metas[index]);
                }
        std::vector<uint8_t> converted;
        chunk.saveInto(converted);

        // Two old files (of different levels) may name the same chunk: one
        // never silently replaces the other.
        std::string path = chunk.getGridFilePath();
        // This reference is used again after another getFile() call below, so it has to stay valid
        // while other entries are fetched.
        std::vector<uint8_t>& target = migrator.getFile(path);
        // Equal bytes are let through: two levels that hold the same chunk merge into one file
        // without loss.
        if (!target.empty() && target != converted) {
            // Tells the two conflicts apart: a target made from another old file in this run, or
            // one that was there before it.
            auto earlier = convertedFrom.find(path);
            if (earlier != convertedFrom.end())
                return migrator.fail(formatString("The chunk files '$+' and '$+' both become '$+' but hold different "
                                                  "blocks; converting both would lose one of them.",
                                                  earlier->second, name, path));
            return migrator.fail(
                formatString("The chunk file '$+' would replace the different chunk stored as '$+'.", name, path));
        }
        // Emptying an entry is how a step removes a file; the steps here skip empty entries. The
        // old entry is cleared only after the conflict test, so a refused file keeps its bytes.
        migrator.getFile(name).clear();
        target = std::move(converted);
        convertedFrom[path] = name;
        newTotal += target.size();
        Log::info(formatString("Converted '$+' ($+ bytes) -> '$+' ($+ bytes)", name, old.size(), path, target.size()));
    }
    Log::info(formatString("Chunk conversion total: $+ bytes -> $+ bytes", oldTotal, newTotal));
    return true;
}

bool MigrationSteps::convertCrates(WorldMigrator& migrator) {
    MachineMigrator machines(migrator, "Convert legacy crate format to the ItemStorageComponent-based format");
    // The conversion needs `machines` itself, because readOwnState() reports damage through it
    // under the name of the current entry.
    machines.withMigration("main:crate", [&machines](State& state) {
        auto crate = readOwnState<LegacyLayouts::Crate>(machines, state);
        // The || stops at a damaged crate, so its items and newState() are read only when there is
        // one.
        if (!crate || !moveItems(state, crate->items, {{"items", 60}},
                                 "This crate does not have 60 slots like it should!", crate->newState()))
            return false;
        Log::info(formatString("Migrated the crate, with nextExtractionSlot=$+", crate->nextExtractionSlot));
        return true;
    });
    return machines.apply();
}

bool MigrationSteps::convertReactorsAndRigs(WorldMigrator& migrator) {
    MachineMigrator machines(migrator, "Convert chemical reactors and mining rigs from legacy format to the "
                                       "ItemStorageComponent-based format");
    // Both kinds are converted in one walk over the machine table, so one machine that is refused,
    // of either kind, fails the whole step.
    machines
        .withMigration("main:chemicalReactor",
                       [&machines](State& state) {
                           auto reactor = readOwnState<LegacyLayouts::ChemicalReactor>(machines, state);
                           if (!reactor || !moveItems(state, reactor->chamber, {{"chamber", 36}},
                                                      "This chemical reactor does not have a 6x6 chamber as it should!",
                                                      reactor->newState()))
                               return false;
                           Log::info(formatString("Migrated the chemical reactor, with isSwitchedOnPriv=$+, "
                                                  "temperature=$+, bufferedEnergy=$+",
                                                  reactor->isSwitchedOnPriv, reactor->temperature,
                                                  reactor->bufferedEnergy));
                           return true;
                       })
        .withMigration("main:miningRig", [&machines](State& state) {
            auto rig = readOwnState<LegacyLayouts::MiningRig>(machines, state);
            if (!rig || !moveItems(state, rig->storage, {{"storage", 30}},
                                   "This mining rig does not have a 30 item stacks as it should!", rig->newState()))
                return false;
            Log::info(formatString("Migrated the mining rig with pipesLeft=$+, numLasers=$+, currentMiningDamage=$+",
                                   rig->pipesLeft, rig->numLasers, rig->currentMiningDamage));
            return true;
        });
    return machines.apply();
}

bool MigrationSteps::convertPotsAndProcessors(WorldMigrator& migrator) {
    MachineMigrator machines(migrator, "Convert some machines to the new ItemStorageComponent-based format");
    auto pot = [&machines](State& state) {
        auto old = readOwnState<LegacyLayouts::Pot>(machines, state);
        // The order of the stores gives the old slots their meaning: 0 is fuel, 1 is input and 2
        // is output.
        if (!old || !moveItems(state, old->items, {{"fuel", 1}, {"input", 1}, {"output", 1}},
                               "This pot does not have 3 slots as it should!", old->newState()))
            return false;
        Log::info(formatString("Migrated the pot with temperature=$+, progress=$+, fuelCurrent=$+, fuelBatch=$+",
                               old->temperature, old->progress, old->fuelCurrent, old->fuelBatch));
        return true;
    };
    auto processor = [&machines](State& state) {
        auto old = readOwnState<LegacyLayouts::ItemProcessor>(machines, state);
        // The seven old slots are dealt as 0 input, 1 output, 2 recharge and 3 to 6 upgrades.
        if (!old || !moveItems(state, old->items, {{"input", 1}, {"output", 1}, {"recharge", 1}, {"upgrades", 4}},
                               "This item processor does not have 7 slots as it should!", old->newState()))
            return false;
        Log::info(formatString("Migrated the item processor with progress=$+", old->progress));
        return true;
    };
    // These lambdas take only the state, so they go to the shorter withMigration() overload. Each
    // registration stores its own copy, which lets one lambda serve several kinds.
    machines.withMigration("main:stonePot", pot)
        .withMigration("main:ironPot", pot)
        .withMigration("main:macerator", processor)
        .withMigration("main:electricFurnace", processor)
        .withMigration("main:grindingBowl", [&machines](State& state) {
            auto old = readOwnState<LegacyLayouts::GrindingBowl>(machines, state);
            if (!old || !moveItems(state, old->items, {{"input", 1}, {"output", 1}},
                                   "This grinding bowl does not have 2 slots as it should!", old->newState()))
                return false;
            Log::info(formatString("Migrated the grinding bowl with progress=$+", old->progress));
            return true;
        });
    return machines.apply();
}

bool MigrationSteps::convertSupplyAndDrainMachines(WorldMigrator& migrator) {
    MachineMigrator machines(migrator, "Convert some machines to the new ItemStorageComponent-based format");
    // Two stacks, or three with a recharge slot.
    auto supplyDrain = [&machines](State& state) {
        auto old = readOwnState<LegacyLayouts::ItemListAndRest>(machines, state);
        if (!old) return false;
        std::vector<StoreLayout> stores = {{"supply", 1}, {"drain", 1}};
        // The slot count picks the form: 2 stacks fill supply and drain, 3 add recharge. Any other
        // count, say 4, is measured against the two-slot form and refused by moveItems().
        if (old->items.size() == 3) stores.push_back({"recharge", 1});
        if (!moveItems(state, old->items, stores, "This machine does not have exactly 2 or 3 slots as it should!",
                       old->rest))
            return false;
        Log::info(formatString(
            "Migrated a supply/drain machine to the new ItemStorageComponent-based format with $+ extra bytes",
            old->rest.size()));
        return true;
    };
    // The bytes after the list differ in meaning from kind to kind, but they pass through unread,
    // so one conversion fits all of these.
    for (const char* name : {"main:woodenBarrel", "main:steelBarrel", "main:leadBarrel", "main:accumulator",
                             "main:substation", "main:oilRefinery", "main:combustinGenerator"})
        machines.withMigration(name, supplyDrain);
    // declaredStores() expects the sum of the slots: the nuclear reactor needs 65 stacks, of which
    // the last is the drain. The engineering table has an error text of its own and therefore
    // calls listThenRest() directly.
    machines.withMigration("main:steamGenerator", declaredStores(machines, {{"fuel", 1}, {"water", 1}, {"drain", 1}}))
        .withMigration("main:uraniumRefinery", declaredStores(machines, {{"supply", 1}, {"recharge", 1}}))
        .withMigration("main:nuclearReactor", declaredStores(machines, {{"chamber", 64}, {"drain", 1}}))
        .withMigration("main:engineeringTable",
                       listThenRest(machines, {{"input", 18}, {"output", 18}, {"recharge", 1}},
                                    [](size_t) {
                                        return std::string("This machine does not have exactly 37 slots as it should!");
                                    }))
        .withMigration("main:quartzClock", [&machines](State& state) {
            // The clock stores its four values ahead of the item list, so the list-first layout
            // used for the other machines here cannot read it.
            auto old = readOwnState<LegacyLayouts::QuartzClock>(machines, state);
            return old && moveItems(state, old->items, {{"recharge", 1}},
                                    "This quartz clock does not have exactly 1 slot as it should!", old->newState());
        });
    return machines.apply();
}

bool MigrationSteps::addAnchorsAndTrimCrates(WorldMigrator& migrator) {
    // Runs first, so that a failure here ends the step before a crate is touched.
    if (!MultiBlockAnchorMigrator(migrator).apply()) return false;
    MachineMigrator machines(migrator, "Remove unused state from crates");
    machines.withMigration("main:crate", [](State& state) {
        // Drops the own state that convertCrates() wrote and leaves the item storage component
        // alone. It must not run before that step, because the own state of an unconverted crate
        // still holds its items. The section itself stays in the map with no bytes.
        state[""].clear();
        return true;
    });
    return machines.apply();
}

const std::unordered_map<std::string, std::string>& MigrationSteps::renameMap() {
    // Built at the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::unordered_map<std::string, std::string> names = {
        {"main:goldOre", "main:goldOreX"},
        {"main:silverOre", "main:silverOreX"},
        {"main:siliconOre", "main:siliconOreX"},
        {"main:leadOre", "main:leadOreX"},
    };
    return names;
}

bool MigrationSteps::renameOres(WorldMigrator& migrator) {
    // Chunk cells and the machine table refer to blocks by number, so new names in the block table
    // are enough and neither has to be rewritten.
    migrator.remapBlockTable(renameMap());
    return true;
}
