/*
 * Runs the registered conversions over the saved state of placed machines. apply() decodes the
 * machine table, turns each block index into a block name and hands the machine's decoded
 * component map to the conversion found under that name. The result replaces the bytes of the
 * migrator's staged entry. currentEntry is set before each conversion runs, so that damaged(),
 * called from inside one, names the right entry.
 */
#include "storage/MachineMigrator.h"

#include <array>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "serial/SerialContainers.h"
#include "serial/SerialRecord.h"
#include "storage/FieldReader.h"
#include "storage/WorldMigrator.h"

namespace {

// The order in SERIAL_FIELDS is the stored order of a table row.
struct TableEntry {
    int blockIndex = 0;
    std::array<int, 3> position{};
    SERIAL_FIELDS(blockIndex, position)
};

} // namespace

MachineMigrator::MachineMigrator(WorldMigrator& migrator, std::string description)
    : migrator(migrator), description(std::move(description)) {}

// Wraps the shorter form in one that ignores the position, so that the map holds a single function
// type.
MachineMigrator& MachineMigrator::withMigration(const std::string& blockName,
                                                std::function<bool(State& state)> conversion) {
    return withMigration(blockName, Conversion([conversion = std::move(conversion)](State& state, const Position&) {
                             return conversion(state);
                         }));
}

MachineMigrator& MachineMigrator::withMigration(const std::string& blockName, Conversion conversion) {
    migrations.insert_or_assign(blockName, std::move(conversion));
    return *this;
}

// The mask rounds down for negative coordinates too: 37 gives 32 and -5 gives -16, where dividing
// and multiplying by 16 would give 0.
std::string MachineMigrator::stateEntryName(const Position& p) {
    return formatString("wgrid/lvl0/x$+/y$+/z$+/mach_$+_$+_$+.dat", p.x & ~15, p.y & ~15, p.z & ~15, p.x, p.y, p.z);
}

bool MachineMigrator::damaged(const std::string& problem) {
    return migrator.fail(formatString("The entry '$+' is damaged: $+.", currentEntry, problem));
}

bool MachineMigrator::apply() {
    std::vector<TableEntry> machines;
    {
        const std::vector<uint8_t>& table = migrator.getFile("machtab.dat");
        // Without a table there is nothing to convert, which counts as success.
        if (table.empty()) return true;
        FieldReader in(table);
        if (!in.required("machine list", machines))
            return migrator.fail(formatString("The entry 'machtab.dat' is damaged: $+.", in.getProblem()));
    }

    const std::vector<std::string>& blocks = migrator.blockTable;
    for (const TableEntry& machine : machines) {
        // Tested before the kind is known, so one bad index fails the upgrade whether or not a
        // conversion would have applied.
        if (machine.blockIndex < 0 || static_cast<size_t>(machine.blockIndex) >= blocks.size()) {
            Log::error(formatString("Invalid block ID in machine table: $+", machine.blockIndex));
            return migrator.fail(formatString("The entry 'machtab.dat' is damaged: the block ID $+ is not in the "
                                              "block table.",
                                              machine.blockIndex));
        }
        const std::string& blockName = blocks[static_cast<size_t>(machine.blockIndex)];
        auto conversion = migrations.find(blockName);
        if (conversion == migrations.end()) continue;

        Position position(machine.position[0], machine.position[1], machine.position[2]);
        currentEntry = stateEntryName(position);
        Log::info(formatString("Migrating $+ at $+: $+", blockName, position, description));

        std::vector<uint8_t>& entry = migrator.getFile(currentEntry);
        State state;
        // An absent entry is an empty state; one that does not decode whole
        // would lose the components after the damage when written back.
        if (!entry.empty() && SerialCodec<State>::decode(entry.data(), entry.size(), state) == 0)
            return damaged("its component map does not decode");
        // The conversion works on a decoded copy, so the entry still holds its old bytes when this
        // returns.
        if (!conversion->second(state, position)) return false;
        // serializeInto() appends, so the old bytes have to go first.
        entry.clear();
        serializeInto(entry, state);
    }
    return true;
}
