/*
 * Opens a world store, reads its index and prints the sections chosen by option as an indented
 * tree. The index is loaded whatever the options are, because its block table also supplies the
 * names for the machine table. With no options only the line with the file's path is printed.
 * Nested writers obtained from sub() give each section its indentation.
 */
#include "devtool/WReadCommand.h"

#include <iomanip>
#include <iostream>
#include <sstream>
#include <unordered_map>

#include "World/LocalWorld.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "devtool/CommandSupport.h"
#include "devtool/TreeWriter.h"
#include "serial/SerialContainers.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"

namespace {
const char* const wreadUsage =
    "Syntax: wread <filename> [--windex] [--blocktab] [--machtab [--machstats]] [--dynamic]";
} // namespace

// Collects the options into a bit set, so repeating one changes nothing. No options gives 0, which
// is a valid result; only an unknown option gives nullopt, and the caller tests the optional and
// not the number.
std::optional<uint32_t> WReadCommand::parseFlags(const std::vector<std::string>& args) {
    uint32_t flags = 0;
    for (size_t k = 3; k < args.size(); ++k) {
        const std::string& option = args[k];
        if (option == "--windex") flags |= Windex;
        else if (option == "--blocktab") flags |= BlockTable;
        else if (option == "--machtab") flags |= MachineTable;
        else if (option == "--machstats") flags |= MachineStats;
        else if (option == "--dynamic") flags |= Dynamic;
        else {
            Log::error(formatString("Invalid section flag: $+", option));
            return std::nullopt;
        }
    }
    return flags;
}

int WReadCommand::execute(const std::vector<std::string>& args) {
    if (!devtool::hasAtLeastArguments(args, 3, wreadUsage)) return 1;
    std::optional<uint32_t> sections = parseFlags(args);
    if (!sections) return 1;
    AtomicDataStore store;
    if (!store.open(args[2])) {
        Log::error(formatString("Failed to open the world file: $+", store.getError()));
        return 1;
    }
    WorldIndex index;
    if (!store.readSerial("windex.dat", index)) {
        Log::error("Failed to read windex.dat");
        return 1;
    }
    TreeWriter writer(std::cout);
    writer.write("World file: $+", args[2]);
    if (*sections & Windex) {
        writer.write("World index:");
        index.printData(writer);
    }
    if (*sections & BlockTable) printBlockTable(writer, index);
    // "--machstats" only passes a flag into this call, so without "--machtab" it prints nothing.
    if (*sections & MachineTable) printMachineTable(writer, store, index, *sections & MachineStats);
    if (*sections & Dynamic) printDynamic(writer, store);
    return 0;
}

// The number in brackets is the block ID: printMachineTable uses an entry's ID as the index into
// this same list.
void WReadCommand::printBlockTable(const TreeWriter& writer, const WorldIndex& index) {
    const std::vector<std::string>& names = index.getBlockTable();
    writer.write("Block table ($+):", names.size());
    TreeWriter inner = writer.sub();
    for (size_t k = 0; k < names.size(); ++k) inner.write("[$+] = $+", k, names[k]);
}

void WReadCommand::printMachineTable(const TreeWriter& writer, AtomicDataStore& store, const WorldIndex& index,
                                     bool stats) {
    std::vector<LocalWorld::MachineTableEntry> entries;
    store.readSerial("machtab.dat", entries);
    writer.write("Machine table ($+):", entries.size());
    const std::vector<std::string>& names = index.getBlockTable();
    std::unordered_map<std::string, int> counts;
    TreeWriter inner = writer.sub();
    for (const LocalWorld::MachineTableEntry& entry : entries) {
        // IDs come from the file and are checked before indexing. With 120 names, ID 300 becomes
        // "<invalid block ID 300>", and since the counts are keyed by this text, each invalid ID
        // gets its own line in the statistics.
        std::string name = entry.blockId >= 0 && static_cast<size_t>(entry.blockId) < names.size()
                               ? names[entry.blockId]
                               : formatString("<invalid block ID $+>", entry.blockId);
        inner.write("* $+ at $+", name, glm::ivec3(entry.x, entry.y, entry.z));
        ++counts[name];
    }
    if (!stats) return;
    writer.write("Machine types ($+):", counts.size());
    // The map is unordered, so the order of the types is unspecified.
    for (const auto& [name, count] : counts) inner.write("* $+ ($+)", name, count);
}

// When "dynamic.dat" can't be read, the starting values are printed: tick 0, time 0 and no
// signals.
void WReadCommand::printDynamic(const TreeWriter& writer, AtomicDataStore& store) {
    uint64_t nextTick = 0;
    int timeOfDay = 0;
    LocalWorld::PendingSignals signals;
    std::vector<uint8_t> bytes;
    if (store.read("dynamic.dat", bytes)) LocalWorld::decodeDynamicState(bytes, nextTick, timeOfDay, signals);
    writer.write("Dynamic data:");
    TreeWriter inner = writer.sub();
    inner.write("Next tick: $+", nextTick);
    // The stored time is in seconds and 0 stands for six o'clock. For 70000 the hour is (19 + 6) %
    // 24 = 1, the minute 1166 % 60 = 26 and the second 40.
    inner.write("Time of day: $+:$+:$+", (timeOfDay / 3600 + 6) % 24, (timeOfDay / 60) % 60, timeOfDay % 60);
    // Signals are grouped by tick, so the groups are added up first; the heading with the total
    // comes before them.
    size_t total = 0;
    for (const auto& [tick, due] : signals) total += due.size();
    inner.write("Pending signals ($+):", total);
    TreeWriter ticks = inner.sub();
    TreeWriter lines = ticks.sub();
    for (const auto& [tick, due] : signals) {
        ticks.write("At $+ / $+ ticks left ($+):", tick, tick - nextTick, due.size());
        for (const LocalWorld::ScheduledSignal& signal : due) {
            // A separate stream pads the key to eight hex digits, as in 0000001f, and keeps the
            // hex and fill settings away from the output stream.
            std::ostringstream key;
            key << std::hex << std::setw(8) << std::setfill('0') << signal.key;
            lines.write("0x$+ to $+", key.str(), glm::ivec3(signal.x, signal.y, signal.z));
        }
    }
}
