#pragma once
// Raw reads of a world store file for the developer tool's inspections
// (wdump, wunpack, wtest), which walk the tables themselves. Every position
// and length taken from the file is checked against the file's size before
// anything is allocated or read, so damaged fields cannot claim memory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/AtomicDataStore.h"

class FileIO;

class StoreReader {
public:
    using ReadFunction = std::function<bool(uint64_t offset, void* buffer, uint64_t length)>;

    StoreReader(ReadFunction read, uint64_t fileSize);
    // Reads through a file opened by the command itself.
    static StoreReader of(FileIO& file);

    uint64_t getFileSize() const { return fileSize; }

    // Exactly `length` bytes at `offset`, or false when they are not all in
    // the file or the read fails.
    bool read(uint64_t offset, void* buffer, uint64_t length) const;
    bool readBytes(uint64_t offset, uint64_t length, std::vector<uint8_t>& bytes) const;

    // Index blocks A and B, as stored at offset 4.
    bool readIndexBlocks(AtomicDataStore::IndexBlock (&blocks)[2]) const;

    enum class TableStatus { OK, CannotRead, CannotUncompress, WrongSize };
    TableStatus readTable(uint64_t position, uint64_t size, AtomicDataStore::HashTable& table) const;

    // A stored file's name, `nameLength` bytes at its slot's position.
    bool readName(const AtomicDataStore::HashTableEntry& slot, std::string& name) const;
    // A stored file's compressed data, right after its name.
    bool readData(const AtomicDataStore::HashTableEntry& slot, std::vector<uint8_t>& compressed) const;
    // Inflates a stored file's data within the bound the store itself allows.
    static bool inflateData(const std::vector<uint8_t>& compressed, std::vector<uint8_t>& data);

private:
    ReadFunction readFunction;
    uint64_t fileSize;
};

// Control bytes of a stored name as \xNN, so that a name cannot forge lines or
// send terminal escapes when printed.
std::string printableName(const std::string& name);
