/*
 * Builds a map of which bytes of a store file belong to what, and counts the places where the map
 * does not add up. Regions are gathered from the header, the free-region table and a walk through
 * the hash tables, in whatever order they are met. Sorting them by base then lets a single pass
 * over neighbours find overlaps and gaps. Problems tied to a region are marked on it, the others
 * are counted in the walk state, and the exit code is the sum, capped.
 */
#include "devtool/WTestCommand.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <memory>

#include "core/FileIO.h"
#include "core/Log.h"
#include "core/NumberFormat.h"
#include "devtool/CommandSupport.h"
#include "devtool/StoreReader.h"

namespace {

using devtool::repeat;

// Whether a region reaches the top of the 64-bit offset space (its end wraps).
bool reachesTop(const WTestCommand::Region& region) {
    // Unsigned addition wraps: base 2^64 - 16 with size 16 ends at 0, which is not above the base.
    // Size 0 is excluded because its end equals its base without wrapping.
    return region.size != 0 && region.base + region.size <= region.base;
}

void printRegion(const WTestCommand::Region& region) {
    std::ostream& out = std::cout;
    out << "│" << std::hex << std::setfill('0') << std::setw(16) << region.base << std::dec << "  │ "
        << std::setfill(' ') << std::setw(17) << formatDataSize(region.size) << "│ ";
    if (region.problem) out << "\x1b[1;33m";
    // The colour codes are written outside the padded field, so they take nothing from its 79
    // columns.
    out << std::setw(79) << region.description << "\x1b[0m│" << std::endl;
}

} // namespace

int WTestCommand::execute(const std::vector<std::string>& args) {
    if (!devtool::hasArgumentCount(args, 3, "SYNTAX: wtest <world-file>")) return 1;
    // Read raw: a file the store would refuse (a damaged free-region table)
    // is what this command exists to map.
    FileIO fileIO;
    if (!devtool::openStoreFile(fileIO, args[2])) return 1;
    StoreReader file = StoreReader::of(fileIO);
    AtomicDataStore::IndexBlock blocks[2];
    if (!devtool::readIndexBlocks(file, blocks)) return 1;
    int chosen = devtool::chosenIndexBlock(blocks);
    if (chosen < 0) return 1;
    const AtomicDataStore::IndexBlock& block = blocks[chosen];

    std::vector<Region> regions;
    // Capped instead of multiplied when the product would overflow: a count of 2^60 would
    // otherwise come out as a table of 0 bytes.
    uint64_t freeTableBytes = block.freeTableCount > UINT64_MAX / 16 ? UINT64_MAX : block.freeTableCount * 16;
    regions.push_back({block.freeTablePos, freeTableBytes, "Free region table", false});
    regions.push_back({0, AtomicDataStore::HeaderSize, "Header and index blocks", false});
    Walk walk;
    for (uint64_t i = 0; i < block.freeTableCount; ++i) {
        AtomicDataStore::Region entry;
        // Entries past the first unreadable one lie beyond the end of the file
        // as well; none of them is taken into the map.
        if (i > (UINT64_MAX - block.freeTablePos) / 16 || !file.read(block.freeTablePos + 16 * i, &entry, 16)) {
            std::cout << "# Failed to read free region table entry " << i << std::endl;
            ++walk.otherProblems;
            break;
        }
        // An entry with both fields zero is skipped; one with an offset but no size is listed as a
        // problem.
        if (entry.size != 0)
            regions.push_back({entry.offset, entry.size, "Free region", false});
        else if (entry.offset != 0)
            regions.push_back({entry.offset, 0, "Free region: redundant", true});
    }
    testHashTable(file, block.rootTablePos, block.rootTableSize, "ROOT", regions, 0, walk);

    // A stable sort keeps regions with the same base in the order they were found, so the map is
    // the same on each run.
    std::stable_sort(regions.begin(), regions.end(),
                     [](const Region& a, const Region& b) { return a.base < b.base; });
    std::vector<Region> map;
    map.reserve(regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
        Region& region = regions[i];
        if (i + 1 == regions.size()) {
            // The last region has no neighbour below it and is copied as it stands.
            map.push_back(region);
            break;
        }
        Region& next = regions[i + 1];
        // The end can wrap to a small number, so the wrap is tested separately; otherwise such a
        // region would seem to leave a huge gap before the next one.
        uint64_t end = region.base + region.size;
        bool top = reachesTop(region);
        // A region at 100 of size 50 ends at 150; if the next starts at 120, both are marked and
        // count as two problems.
        if (top || end > next.base) {
            region.description += " [OVERLAPS BELOW]";
            next.description += " [OVERLAPS ABOVE]";
            region.problem = true;
            // Marks go on the source list because the neighbour is copied into the map only on the
            // next turn, taking its mark along.
            next.problem = true;
        }
        map.push_back(region);
        // A region ending at 64 with the next at 100 yields a 36-byte entry at 64, already flagged
        // as a problem.
        if (!top && end < next.base) map.push_back({end, next.base - end, "[UNACCOUNTED]", true});
    }

    std::ostream& out = std::cout;
    out << std::endl;
    out << "Map of '" << args[2] << "':" << std::endl;
    out << "┌" << repeat("─", 18) << "┬" << repeat("─", 18) << "┬" << repeat("─", 80) << "┐" << std::endl;
    out << "│Base              │Size              │" << std::string(80, ' ') << "│" << std::endl;
    out << "├" << repeat("─", 18) << "┼" << repeat("─", 18) << "┼" << repeat("─", 80) << "┤" << std::endl;
    uint64_t problems = walk.otherProblems;
    for (const Region& region : map) {
        printRegion(region);
        if (region.problem) ++problems;
    }
    out << "└" << repeat("─", 18) << "┴" << repeat("─", 18) << "┴" << repeat("─", 80) << "┘" << std::endl;
    out << "Found " << problems << " problems in this file." << std::endl;
    // Exit codes are taken modulo 256: 256 problems must not read as none.
    return static_cast<int>(std::min<uint64_t>(problems, 255));
}

// Adds one region for each table it reads or fails to read and for each file slot it examines, and
// calls itself for child tables. The label grows with the path, so "ROOT -> 5 -> 12" names slot 12
// of the table reached through slot 5 of the root.
void WTestCommand::testHashTable(const StoreReader& file, uint64_t position, uint64_t size, std::string label,
                                 std::vector<Region>& regions, uint32_t depth, Walk& walk) {
    if (depth >= AtomicDataStore::MaxTableDepth) {
        std::cout << "# Hash table at " << label << " is nested too deeply." << std::endl;
        // Counted apart from the regions, since none is added for a table refused here.
        ++walk.otherProblems;
        return;
    }
    // Testing a shared table twice would add its regions again, and they would then show up as
    // overlapping themselves.
    if (!walk.visited.insert(position).second) {
        std::cout << "# Hash table at " << label << " leads to a table already tested." << std::endl;
        ++walk.otherProblems;
        return;
    }
    auto table = std::make_unique<AtomicDataStore::HashTable>();
    switch (file.readTable(position, size, *table)) {
    case StoreReader::TableStatus::CannotRead:
        // The position and size are those given by whatever led to this table, so the map still
        // shows the space it claims when its contents are unusable.
        regions.push_back({position, size, formatString("Hash table at $+: cannot be read", label), true});
        return;
    case StoreReader::TableStatus::CannotUncompress:
        regions.push_back({position, size, formatString("Hash table at $+: cannot uncompress", label), true});
        return;
    case StoreReader::TableStatus::WrongSize:
        regions.push_back({position, size, formatString("Hash table at $+: invalid size", label), true});
        return;
    case StoreReader::TableStatus::OK:
        regions.push_back({position, size, formatString("Hash table at $+: OK", label), false});
        break;
    }
    for (uint32_t i = 0; i < AtomicDataStore::TableSlots; ++i) {
        const AtomicDataStore::HashTableEntry& slot = table->entries[i];
        if (slot.type == AtomicDataStore::SlotEmpty) continue;
        if (slot.type == AtomicDataStore::SlotChildTable) {
            testHashTable(file, slot.position, slot.storedSize, formatString("$+ -> $+", label, i), regions,
                          depth + 1, walk);
            continue;
        }
        if (slot.type != AtomicDataStore::SlotDescriptor) {
            // The store reads such a slot as empty but refuses to commit over it.
            Log::warn(formatString("Unrecognised hash table entry type: $+", static_cast<int>(slot.type)));
            ++walk.otherProblems;
            continue;
        }
        // A file's name and data are mapped as one range: a 12-byte name with 500 stored bytes
        // takes 512. The cast makes the addition 64-bit.
        uint64_t rangeSize = uint64_t(slot.nameLength) + slot.storedSize;
        std::string name;
        if (!file.readName(slot, name)) {
            regions.push_back({slot.position, rangeSize, formatString("File $+ -> $+: cannot read name", label, i),
                               true});
            return;
        }
        std::string shown = printableName(name);
        std::vector<uint8_t> compressed;
        // The checks go from name to data to decompression, so the description in the map tells
        // how far reading the file got.
        if (!file.readData(slot, compressed)) {
            regions.push_back({slot.position, rangeSize,
                               formatString("File $+ -> $+ '$+': cannot read data", label, i, shown), true});
            return;
        }
        std::vector<uint8_t> data;
        if (!StoreReader::inflateData(compressed, data)) {
            regions.push_back({slot.position, rangeSize,
                               formatString("File $+ -> $+ '$+': cannot uncompress", label, i, shown), true});
            return;
        }
        regions.push_back({slot.position, rangeSize, formatString("File $+ -> $+ '$+': OK", label, i, shown), false});
    }
}
