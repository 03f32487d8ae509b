#pragma once
// One world (or the server's user database) in one crash-safe container file.
// Named entries live in a tree of zlib-compressed hash tables; a commit writes
// everything copy-on-write into free space, flushes, and only then makes its
// index slot current, so the file always holds one complete generation.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/WriterFirstMutex.h"
#include "serial/SerialCodec.h"
#include "storage/StoreFile.h"

class HashTableCache;
class MurmurHash3;

class AtomicDataStore {
public:
    static constexpr uint64_t HeaderSize = 148;
    static constexpr uint32_t TableSlots = 512;
    static constexpr uint32_t TableBytes = TableSlots * 16;
    // Tables sit at depths 0 to MaxTableDepth - 1. A name that would need a
    // deeper table (a hash collision at every level) is refused, and a file
    // that holds a deeper table is damaged.
    static constexpr uint32_t MaxTableDepth = 32;

    // Index slot: what a commit makes current.
    struct IndexBlock {
        uint64_t rootTablePos = 0;
        uint32_t rootTableSize = 0;
        uint32_t zero = 0;
        uint64_t freeTablePos = 0;
        uint64_t freeTableCount = 0;
        uint64_t generation = 0;
        uint8_t hash[32] = {};

        bool isValid() const;
        void updateHash();
    };

    struct Region {
        uint64_t offset = 0;
        uint64_t size = 0;
    };

    enum : uint8_t { SlotEmpty = 0, SlotChildTable = 1, SlotDescriptor = 2 };

    struct HashTableEntry {
        uint8_t type = SlotEmpty;
        uint8_t zero = 0;
        uint16_t nameLength = 0;
        uint32_t storedSize = 0;
        uint64_t position = 0;
    };

    struct HashTable {
        HashTableEntry entries[TableSlots];
    };

    AtomicDataStore();
    // A store over another file layer (the crash tests' simulated disk).
    explicit AtomicDataStore(std::unique_ptr<StoreFile> file);
    ~AtomicDataStore();
    AtomicDataStore(const AtomicDataStore&) = delete;
    AtomicDataStore& operator=(const AtomicDataStore&) = delete;

    // What the file holds, named in the messages of create and open:
    // "world" unless set otherwise.
    void setKind(std::string name) { kind = std::move(name); }
    bool create(const std::string& path);
    bool open(const std::string& path);
    const std::string& getError() const { return error; }

    // The entry's contents; false when the name is absent. An entry whose
    // stored contents do not read ends the process.
    bool read(const std::string& name, std::vector<uint8_t>& bytes);
    // The same for an entry whose damage should not end the process: one
    // whose stored contents lie outside the file or do not inflate is
    // Damaged, with no contents and `damage` telling why. Misnamed: the
    // name's place holds a descriptor whose own name does not lead there, so
    // a name stored there was damaged (most likely this one's); nothing is
    // read. Damage to the tables on the way still ends the process.
    enum class Entry : uint8_t { Absent, Found, Damaged, Misnamed };
    Entry readEntry(const std::string& name, std::vector<uint8_t>& bytes, const char*& damage);
    std::vector<std::string> getAllFiles();

    // The walk of getAllFiles without ending the process on damage: the
    // first table or stored name that does not read ends it, told in
    // `damage` (empty when everything read) as "hash table at 0x94 does not
    // uncompress". `misplaced` holds the stored names that do not lead to
    // where they are stored, which no read finds: names damaged in the file.
    struct Listing {
        std::vector<std::string> names;
        std::vector<std::string> misplaced;
        std::string damage;
    };
    Listing listEntries();

    // Commits every entry of `files` (empty contents delete the entry) as one
    // generation and records `generation` as finished. Returns the names that
    // could not be stored (logged as errors; empty when all went in): names of
    // 65536 bytes or more, contents of 4 GiB or more (they could not be read
    // back), and names whose slots collide with a stored name at every table
    // depth.
    std::vector<std::string> update(const std::map<std::string, std::vector<uint8_t>>& files,
                                    uint64_t generation);

    // Decodes the values in order from the entry's bytes: nothing when the
    // entry is absent, else the bytes used (0 when decoding failed).
    template <typename... T>
    std::optional<uint64_t> readSerial(const std::string& name, T&... values) {
        std::vector<uint8_t> bytes;
        if (!read(name, bytes)) return std::nullopt;
        size_t used = deserialize(bytes.data(), bytes.size(), values...);
        return used <= bytes.size() ? used : 0;
    }

    // The four bytes at offset 0 are the container's magic.
    static bool hasMagic(const uint8_t (&bytes)[4]);
    // The slot that open uses: the only valid one, or of two valid ones the
    // newer when their generations are consecutive; -1 when neither may be used.
    static int chooseIndexBlock(const IndexBlock (&slots)[2]);
    // Why an entry with a name and contents of these sizes can never be
    // stored, or read back once stored; null when it can be.
    static const char* refusalOf(uint64_t nameSize, uint64_t contentsSize);
    // The most bytes a stored entry of `storedSize` compressed bytes may inflate to.
    static uint64_t maxInflatedSize(uint32_t storedSize);

    // The most threads a commit compresses its entries on; 0 (the default)
    // chooses by the commit's size.
    void setCompressionThreads(unsigned threads) { compressionThreads.store(threads); }

    uint64_t getLastFinishedGeneration() const { return lastFinishedGeneration.load(); }
    uint64_t getLastWriteTimeUS() const { return lastWriteTimeUS.load(); }
    bool hasGenerationPassed(uint64_t generation) const {
        return static_cast<int64_t>(lastFinishedGeneration.load() - generation) >= 0;
    }

private:
    // A world copy starts the new store from the old one's layout (its tables
    // and free regions) and copies the file's bytes beneath it.
    friend class AsyncWorldCloner;

    bool readIndexBlock(IndexBlock& block, uint64_t& nextSlot);
    bool failOpen(std::string message);
    // Whether the free regions, already known to be sorted and apart, lie in
    // the file and clear of the header, the block's free-region table and
    // everything the block reaches.
    bool freeRegionsAreFree(const std::vector<Region>& regions, const IndexBlock& block);
    enum class TableLoad : uint8_t { OK, CannotRead, Damaged, WrongSize };
    TableLoad loadTable(HashTable& table, uint64_t position, uint32_t size);
    void readTable(HashTable& table, uint64_t position, uint32_t size, const char* readMessage);
    // The bytes of the file that the root table reaches: every table and
    // every descriptor, cut at the end of the file, sorted and merged. A
    // table that does not read is counted but not walked; whatever reaches
    // it later stops with its damage message.
    std::vector<Region> reachedRegions(uint64_t rootPos, uint32_t rootSize);
    void collectReached(std::vector<Region>& regions, uint64_t position, uint32_t size, uint32_t depth,
                        std::unordered_set<uint64_t>& visited);
    // The table at `position`, from the cache or read (and kept when `keep`).
    std::shared_ptr<const HashTable> cachedTable(uint64_t position, uint32_t size, const char* readMessage,
                                                 bool keep);
    // The name of a descriptor, as this commit has written it so far; a
    // failure is a fatal stop with `message`.
    void readStoredName(const HashTableEntry& slot, std::string& name, const char* message);
    bool tryReadStoredName(const HashTableEntry& slot, std::string& name);
    // What ended a walk over every table: nothing (None), or the table or
    // stored name at `position` that did not read.
    struct WalkFailure {
        enum Kind : uint8_t {
            None,
            TableCannotRead,
            TableDamaged,
            TableWrongSize,
            TooDeep,
            TableShared,
            NameCannotRead
        };
        Kind kind = None;
        uint64_t position = 0;
    };
    // Appends the names below the table at `position`, reached through the
    // slots of `path`; the misplaced ones also to `misplaced` when given.
    WalkFailure scanHashTable(std::vector<std::string>& names, std::vector<std::string>* misplaced,
                              uint64_t position, uint32_t size, std::vector<uint32_t>& path,
                              std::unordered_set<uint64_t>& visited);
    HashTable& getMutableHashTable(uint64_t position, uint32_t size);
    HashTable& createMutableHashTable(uint64_t& id);
    bool encodeFileRecur(MurmurHash3& hasher, const std::string& name, const std::vector<uint8_t>& contents,
                         uint64_t tablePos, uint32_t tableSize, uint32_t depth);
    void encodeFileDescriptor(HashTableEntry& slot, const std::string& name, const std::vector<uint8_t>& contents);
    uint64_t allocStorageRegion(uint64_t size);
    void writeHashTable(uint64_t& position, uint32_t& size);
    void compressLeafTables();
    void flushHashTables();
    void writeFreeRegionTable(uint64_t& position, uint64_t& count);

    // What a failed write stops with: a fixed text, or one of the descriptor
    // texts naming the entry. Formatted only when the write fails.
    struct WriteFailure {
        const char* text = nullptr;
        enum Kind : uint8_t { Fixed, DescriptorHeader, DescriptorPayload } kind = Fixed;
        uint64_t position = 0;
        const std::string* name = nullptr;
        uint64_t size = 0;

        WriteFailure(const char* text) : text(text) {}
        WriteFailure(Kind kind, uint64_t position, const std::string& name, uint64_t size = 0)
            : kind(kind), position(position), name(&name), size(size) {}
        std::string message() const;
    };
    // Writes into the file, gathering writes that continue one another; a
    // failure is a fatal stop with the failure's message.
    void writeAt(uint64_t offset, const void* data, uint64_t length, const WriteFailure& failure);
    void flushWrites();
    // Reads bytes of the file as this commit has written them so far: from
    // the gathered writes where they lie there.
    bool readWritten(uint64_t offset, void* buffer, uint64_t length);
    bool overlapsBatch(uint64_t offset, uint64_t length) const;
    void syncFile(const char* message);

    std::unique_ptr<StoreFile> file;
    std::string kind = "world";
    std::string error;
    uint64_t nextIndexSlot = 0;
    uint64_t nextGeneration = 0;
    std::vector<Region> freeRegions;
    std::vector<Region> regionsToRelease;
    uint64_t rootTablePos;
    uint32_t rootTableSize = 0;
    uint64_t nextTempTableID;
    bool writeMagic = false;
    std::unordered_map<uint64_t, std::unique_ptr<HashTable>> modifiableTables;
    // File positions of the tables the commit being built has rewritten.
    std::unordered_set<uint64_t> rewrittenTables;
    // Tables of the commit being built compressed ahead, by key.
    std::unordered_map<uint64_t, std::vector<uint8_t>> compressedTables;
    std::unique_ptr<HashTableCache> tableCache;
    // The root table the last commit wrote, and where: set under the
    // exclusive lock, used by reads without the cache. Dropped by any write
    // over its bytes, as the cache's tables are.
    std::shared_ptr<const HashTable> pinnedRoot;
    uint64_t pinnedRootPos = 0;
    uint32_t pinnedRootSize = 0;
    std::atomic<unsigned> compressionThreads{0};
    // Writes of the commit being built not yet handed to the file.
    uint64_t writeBatchOffset = 0;
    std::vector<uint8_t> writeBatch;
    WriteFailure writeBatchFailure{""};
    // Writer first: a commit waits only for the reads already running.
    WriterFirstMutex lock;
    std::atomic<uint64_t> lastFinishedGeneration{0};
    std::atomic<uint64_t> lastWriteTimeUS{0};
    // Bytes the file is known to hold; every position and size read from the
    // file is checked against it before anything is read or allocated.
    uint64_t fileSize = 0;
};
