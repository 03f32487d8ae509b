/*
 * Guards that store commands run before and after their own work. They log or print the reason for
 * a failure themselves and hand back a plain result, so a caller needs no message of its own. For
 * raw inspection the steps build on one another: openStoreFile locks the file and checks its
 * magic, readIndexBlocks fills the two blocks, and chosenIndexBlock picks between them.
 */
#include "devtool/CommandSupport.h"

#include <iostream>

#include "core/Format.h"
#include "core/Log.h"

namespace devtool {

// The count includes the program and command name: a command with two operands passes 4.
bool hasArgumentCount(const std::vector<std::string>& args, size_t count, const char* usage) {
    if (args.size() == count) return true;
    Log::error(usage);
    return false;
}

bool hasAtLeastArguments(const std::vector<std::string>& args, size_t count, const char* usage) {
    if (args.size() >= count) return true;
    Log::error(usage);
    return false;
}

// A null `failure` must not reach the std::string constructor, hence the test before the
// conversion.
bool openStore(AtomicDataStore& store, const std::string& path, const char* failure) {
    if (store.open(path)) return true;
    Log::error(failure ? std::string(failure) : store.getError());
    return false;
}

// The store returns what it refused, so an empty list means the commit succeeded.
bool commitFiles(AtomicDataStore& store, const std::map<std::string, std::vector<uint8_t>>& files,
                 const char* action) {
    std::vector<std::string> refused = store.update(files, 0);
    if (refused.empty()) return true;
    Log::error(formatString("$+ failed: $+ files could not be stored.", action, refused.size()));
    return false;
}

bool openStoreFile(FileIO& file, const std::string& path) {
    if (!file.open(path)) {
        Log::error("Failed to open the world file.");
        return false;
    }
    // Locked before the first read, so a world held by another program is reported as such and not
    // as a bad header.
    if (!file.lock()) {
        Log::error("This world is open in another program.");
        return false;
    }
    uint8_t magic[4];
    // The size is tested first, so a file shorter than four bytes is never read.
    if (file.size() < sizeof magic || !file.read(0, magic, sizeof magic)) {
        Log::error("Failed to read the main header.");
        return false;
    }
    if (!AtomicDataStore::hasMagic(magic)) {
        Log::error("This is not a Kelmorvane world.");
        return false;
    }
    return true;
}

bool readIndexBlocks(const StoreReader& file, AtomicDataStore::IndexBlock (&blocks)[2]) {
    if (file.readIndexBlocks(blocks)) return true;
    Log::error("Failed to read the index blocks.");
    return false;
}

int chosenIndexBlock(const AtomicDataStore::IndexBlock (&blocks)[2]) {
    int chosen = AtomicDataStore::chooseIndexBlock(blocks);
    if (chosen < 0) {
        // With a valid block present, a negative choice means the store's rule could not settle on
        // one.
        if (!blocks[0].isValid() && !blocks[1].isValid())
            std::cerr << "There are no valid index blocks in this file." << std::endl;
        else
            std::cerr << "Currently we only handle the case where only 1 index block is valid." << std::endl;
    }
    return chosen;
}

// OK gives null, so test the result before making a string of it.
const char* tableStatusMessage(StoreReader::TableStatus status) {
    switch (status) {
    case StoreReader::TableStatus::CannotRead: return "Failed to read the hash table.";
    case StoreReader::TableStatus::CannotUncompress: return "Failed to uncompress the hash table.";
    case StoreReader::TableStatus::WrongSize: return "The uncompressed hash table has the wrong size.";
    case StoreReader::TableStatus::OK: break;
    }
    return nullptr;
}

// A zero or negative count gives an empty string.
std::string repeat(const char* text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

} // namespace devtool
