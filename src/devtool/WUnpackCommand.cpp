/*
 * Takes the files of a store out by walking its tree of hash tables from the root table of the
 * chosen index block. Child tables are entered recursively; each descriptor slot has its name read
 * and mapped to a path in the target folder, then its data read, inflated and written. A table or
 * name that must be left out marks the shared Walk incomplete and the rest continues, while a
 * failed read, inflate or write returns false through all levels and ends the command. Both
 * outcomes give exit code 1.
 */
#include "devtool/WUnpackCommand.h"

#include <fstream>
#include <iostream>
#include <memory>

#include "core/FileIO.h"
#include "core/Log.h"
#include "devtool/CommandSupport.h"
#include "devtool/StoreReader.h"

namespace fs = std::filesystem;

int WUnpackCommand::execute(const std::vector<std::string>& args) {
    // The count includes two entries ahead of the operands, so the store is args[2] and the target
    // folder args[3].
    if (!devtool::hasArgumentCount(args, 4, "SYNTAX: wunpack <world-file> <target-dir>")) return 1;
    // Read raw, so that the files of a store whose free-region table is
    // damaged can still be taken out.
    FileIO fileIO;
    if (!devtool::openStoreFile(fileIO, args[2])) return 1;
    StoreReader file = StoreReader::of(fileIO);
    AtomicDataStore::IndexBlock blocks[2];
    if (!devtool::readIndexBlocks(file, blocks)) return 1;
    // A negative result means no block can be used, so it must be tested before it serves as an
    // index.
    int chosen = devtool::chosenIndexBlock(blocks);
    if (chosen < 0) return 1;
    Walk walk;
    if (!unpackHashTable(file, blocks[chosen].rootTablePos, blocks[chosen].rootTableSize, args[3], 0, walk))
        return 1;
    if (walk.incomplete) {
        Log::error("Unpacking incomplete: some stored files were not written.");
        return 1;
    }
    Log::info("Unpacking complete.");
    return 0;
}

std::optional<fs::path> WUnpackCommand::outputPath(const fs::path& target, const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    fs::path relative(name);
    // Appending a rooted path would discard the target: "out" / "/a/b" is just "/a/b".
    if (relative.has_root_path()) return std::nullopt;
    // Whole path components are compared, so "a..b/c" passes, while "a/../b" is refused although
    // it would stay inside.
    for (const fs::path& level : relative)
        if (level == "..") return std::nullopt;
    // Links already in the target folder must not lead the file out of it.
    std::error_code error;
    // Resolves links in the part that exists and normalises the rest, so the target need not exist
    // yet. Base and result get the same treatment, or the comparison below would mix resolved and
    // unresolved paths.
    fs::path base = fs::weakly_canonical(target, error);
    if (error) return std::nullopt;
    fs::path resolved = fs::weakly_canonical(target / relative, error);
    if (error) return std::nullopt;
    // With base /out, /out/a/b gives "a/b" and is accepted, /etc/x gives "../etc/x" and is
    // refused, and "." would be the target folder itself.
    fs::path inside = resolved.lexically_relative(base);
    if (inside.empty() || inside == "." || *inside.begin() == "..") return std::nullopt;
    return target / relative;
}

bool WUnpackCommand::unpackHashTable(const StoreReader& file, uint64_t position, uint64_t size,
                                     const std::string& target, uint32_t depth, Walk& walk) {
    if (depth >= AtomicDataStore::MaxTableDepth) {
        std::cout << "The hash table is nested too deeply." << std::endl;
        walk.incomplete = true;
        return true;
    }
    // The set covers the whole walk, not just the current branch, so it stops cycles and also
    // keeps a table referenced twice from being unpacked twice.
    if (!walk.visited.insert(position).second) {
        std::cout << "The hash table was already unpacked." << std::endl;
        walk.incomplete = true;
        return true;
    }
    // Each recursion level keeps its table until its children are done; the heap spares the stack
    // that load.
    auto table = std::make_unique<AtomicDataStore::HashTable>();
    if (const char* tableError = devtool::tableStatusMessage(file.readTable(position, size, *table))) {
        // The rest of the store is still unpacked, but the command fails.
        std::cout << tableError << std::endl;
        walk.incomplete = true;
        return true;
    }
    for (const AtomicDataStore::HashTableEntry& slot : table->entries) {
        if (slot.type == AtomicDataStore::SlotEmpty) continue;
        if (slot.type == AtomicDataStore::SlotChildTable) {
            if (!unpackHashTable(file, slot.position, slot.storedSize, target, depth + 1, walk)) return false;
            continue;
        }
        if (slot.type != AtomicDataStore::SlotDescriptor) {
            Log::warn(formatString("Unrecognised hash table entry type: $+", static_cast<int>(slot.type)));
            continue;
        }
        std::string name;
        if (!file.readName(slot, name)) {
            Log::error("Failed to read a file name.");
            return false;
        }
        std::optional<fs::path> path = outputPath(target, name);
        if (!path) {
            Log::error(formatString("Refused to unpack '$+': the name leads outside the target folder.", name));
            walk.incomplete = true;
            continue;
        }
        Log::info(formatString("Unpacking $+...", name));
        std::vector<uint8_t> compressed;
        if (!file.readData(slot, compressed)) {
            Log::error("Failed to read file data.");
            return false;
        }
        std::vector<uint8_t> data;
        if (!StoreReader::inflateData(compressed, data)) {
            Log::error(formatString("Failed to uncompress file data at 0x$+$+.", std::hex,
                                    slot.position + slot.nameLength));
            return false;
        }
        std::error_code error;
        fs::create_directories(path->parent_path(), error);
        if (error) {
            Log::error(formatString("Failed to create the folder $+: $+", path->parent_path().string(),
                                    error.message()));
            return false;
        }
        std::ofstream out(*path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // A failed open sets the stream's failbit, so this test also catches a path that cannot be
        // opened.
        if (!out.good()) {
            Log::error("Failed to write the file.");
            return false;
        }
    }
    return true;
}
