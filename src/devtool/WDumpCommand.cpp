/*
 * Prints both index blocks of a store file, then follows the chosen one to its tree of hash tables
 * and its free-region table. Everything goes through a raw reader over the open file, and
 * positions, sizes and counts are taken as the file states them, so the loops and the recursion
 * carry their own limits. The blocks come out before one is chosen, which means a file with no
 * usable block still shows what it holds.
 */
#include "devtool/WDumpCommand.h"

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

// hex and the fill character stay set on std::cout until changed, so they are put back before
// returning; setw lasts for one value and is repeated.
void printIndexBlock(char letter, const AtomicDataStore::IndexBlock& block) {
    std::ostream& out = std::cout;
    out << "Index block " << letter << ":" << std::endl;
    out << std::hex << std::setfill('0');
    out << "  Root hash table pos:    " << std::setw(16) << block.rootTablePos << std::endl;
    out << "  Root hash table size:   " << formatDataSize(block.rootTableSize) << std::endl;
    out << "  Free region table pos:  " << std::setw(16) << block.freeTablePos << std::endl;
    out << std::dec;
    out << "  Number of free regions: " << block.freeTableCount << std::endl;
    out << "  Generation:             " << block.generation << std::endl;
    out << "  Hash:                   " << std::hex;
    // The cast makes the stream print a number; a uint8_t would be written as a character.
    for (uint8_t byte : block.hash) out << std::setw(2) << static_cast<int>(byte);
    out << std::dec << std::setfill(' ') << std::endl;
    out << "  Hash valid?:            " << (block.isValid() ? 1 : 0) << std::endl;
    out << std::endl;
}

void printFreeRegionTable(const StoreReader& file, const AtomicDataStore::IndexBlock& block) {
    std::ostream& out = std::cout;
    out << "Free region table (" << block.freeTableCount << " entries):" << std::endl;
    out << "┌" << repeat("─", 18) << "┬" << repeat("─", 18) << "┐" << std::endl;
    out << "│Base              │Size              │" << std::endl;
    out << "├" << repeat("─", 18) << "┼" << repeat("─", 18) << "┤" << std::endl;
    for (uint64_t i = 0; i < block.freeTableCount; ++i) {
        AtomicDataStore::Region region;
        uint64_t offset = block.freeTablePos + 16 * i;
        // The count comes from the file: past the first entry that cannot be
        // read every later one lies beyond the end too, so the list ends here
        // instead of running on with stale values.
        if (i > (UINT64_MAX - block.freeTablePos) / 16 || !file.read(offset, &region, sizeof region)) {
            out << "# Failed to read this entry." << std::endl;
            break;
        }
        // Both cells fill 18 columns to match the border: 16 digits and two blanks, then one blank
        // and 17 characters.
        out << "│" << std::hex << std::setfill('0') << std::setw(16) << region.offset << std::dec << "  │ "
            << std::setfill(' ') << std::setw(17) << formatDataSize(region.size) << "│" << std::endl;
    }
    out << "└" << repeat("─", 18) << "┴" << repeat("─", 18) << "┘" << std::endl;
}

} // namespace

int WDumpCommand::execute(const std::vector<std::string>& args) {
    if (!devtool::hasArgumentCount(args, 3, "SYNTAX: wdump <world-file>")) return 1;
    FileIO fileIO;
    if (!devtool::openStoreFile(fileIO, args[2])) return 1;
    StoreReader file = StoreReader::of(fileIO);
    AtomicDataStore::IndexBlock blocks[2];
    if (!devtool::readIndexBlocks(file, blocks)) return 1;
    printIndexBlock('A', blocks[0]);
    printIndexBlock('B', blocks[1]);

    int chosen = devtool::chosenIndexBlock(blocks);
    if (chosen < 0) return 1;
    const AtomicDataStore::IndexBlock& block = blocks[chosen];
    std::cout << "Using index block: " << (chosen == 0 ? 'A' : 'B') << std::endl;
    std::cout << std::endl;
    std::cout << "Tree of hash tables:" << std::endl;
    std::unordered_set<uint64_t> visited;
    printHashTable(file, block.rootTablePos, block.rootTableSize, 0, visited);
    std::cout << std::endl;
    printFreeRegionTable(file, block);
    return 0;
}

// Walks the tree depth first, printing a child table directly below the slot that leads to it. The
// depth serves both as the indentation and as the limit on recursion, and a table that can't be
// shown costs one message while its siblings are still printed.
void WDumpCommand::printHashTable(const StoreReader& file, uint64_t position, uint64_t size, int depth,
                                  std::unordered_set<uint64_t>& visited) {
    std::ostream& out = std::cout;
    if (depth >= static_cast<int>(AtomicDataStore::MaxTableDepth)) {
        out << "The hash table is nested too deeply." << std::endl;
        return;
    }
    // Tables are known by position alone. The mark is set before reading, so a cycle back to a
    // table still being printed is caught, and one that failed to read is not tried again.
    if (!visited.insert(position).second) {
        out << "The hash table was already shown." << std::endl;
        return;
    }
    // Kept on the heap because each level of the recursion holds its table until its children are
    // done.
    auto table = std::make_unique<AtomicDataStore::HashTable>();
    if (const char* tableError = devtool::tableStatusMessage(file.readTable(position, size, *table))) {
        out << tableError << std::endl;
        return;
    }
    for (uint32_t i = 0; i < AtomicDataStore::TableSlots; ++i) {
        const AtomicDataStore::HashTableEntry& slot = table->entries[i];
        if (slot.type == AtomicDataStore::SlotEmpty) continue;
        // One bar per level comes first: slot 7 at depth 2 has two bars and then "├[  7]".
        out << repeat("│     ", depth) << "├[" << std::setw(3) << i << "]";
        if (slot.type == AtomicDataStore::SlotDescriptor) {
            std::string name;
            if (!file.readName(slot, name)) out << " # Failed to read the file name.";
            out << " -> '" << printableName(name) << "'" << std::endl;
        } else if (slot.type == AtomicDataStore::SlotChildTable) {
            out << "┐" << std::endl;
            printHashTable(file, slot.position, slot.storedSize, depth + 1, visited);
        } else {
            out << " # Unrecognised hash table entry type: " << static_cast<int>(slot.type) << std::endl;
        }
    }
}
