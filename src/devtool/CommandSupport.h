#pragma once
// Steps the developer tool's store commands share: checking the operands,
// opening and committing a store, and choosing the index block when a command
// reads the file itself.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/FileIO.h"
#include "devtool/StoreReader.h"
#include "storage/AtomicDataStore.h"

namespace devtool {

// Whether `args` (program and command name included) has exactly `count`
// entries; if not, logs `usage` as the error.
bool hasArgumentCount(const std::vector<std::string>& args, size_t count, const char* usage);
// The same for commands that take options after `count` entries.
bool hasAtLeastArguments(const std::vector<std::string>& args, size_t count, const char* usage);

// Opens the store at `path`. On failure logs `failure`, or the store's own
// error when `failure` is null.
bool openStore(AtomicDataStore& store, const std::string& path, const char* failure = nullptr);

// Commits `files` as one generation 0 commit. When some could not be stored
// logs "<action> failed: N files could not be stored." and returns false.
bool commitFiles(AtomicDataStore& store, const std::map<std::string, std::vector<uint8_t>>& files,
                 const char* action);

// Opens and locks a store file for the inspections, which read it raw so that
// they also see what the store's own open would refuse; checks its magic.
// Logs why when it cannot be used.
bool openStoreFile(FileIO& file, const std::string& path);

// Reads both index blocks, logging when they cannot be read.
bool readIndexBlocks(const StoreReader& file, AtomicDataStore::IndexBlock (&blocks)[2]);

// The index block the store would use (0 or 1), or -1 after saying on
// standard error why there is none.
int chosenIndexBlock(const AtomicDataStore::IndexBlock (&blocks)[2]);

// What a table that could not be read is reported as; null for OK.
const char* tableStatusMessage(StoreReader::TableStatus status);

// `text` repeated `count` times, for drawing boxes.
std::string repeat(const char* text, int count);

} // namespace devtool
