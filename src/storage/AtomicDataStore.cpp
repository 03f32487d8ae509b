#include "storage/AtomicDataStore.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <functional>
#include <ios>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_set>

#include "core/Compression.h"
#include "core/FileIO.h"
#include "core/Log.h"
#include "core/MurmurHash3.h"
#include "core/ParallelRunner.h"
#include "core/SHA256.h"
#include "platform/CpuCount.h"
#include "storage/HashTableCache.h"

static_assert(std::endian::native == std::endian::little, "the store's records are little-endian in memory");
static_assert(sizeof(AtomicDataStore::IndexBlock) == 72);
static_assert(sizeof(AtomicDataStore::Region) == 16);
static_assert(sizeof(AtomicDataStore::HashTableEntry) == 16);
static_assert(sizeof(AtomicDataStore::HashTable) == AtomicDataStore::TableBytes);

namespace {

constexpr uint8_t magic[4] = {0x00, 'K', 'L', 'W'};
constexpr uint64_t tempIDBit = uint64_t(1) << 63;
constexpr uint64_t slotOffset = 4;
constexpr uint64_t slotSize = sizeof(AtomicDataStore::IndexBlock);
constexpr int compressionLevel = 9;
// Entries and tables are stored below 4 GiB; deflate never inflates more than
// about 1032 times, so a stored stream that claims more is damage.
constexpr uint64_t maxInflateRatio = 1032;
// Inflated tables kept for reads: 512 of 8 KiB, about 4 MiB.
constexpr size_t cachedTables = 512;
// The most bytes gathered into one write.
constexpr uint64_t maxWriteBatch = 4 * 1024 * 1024;
// The largest buffer of stored bytes a reading thread keeps between reads.
constexpr size_t keptReadBuffer = 1024 * 1024;

class FileIOStoreFile final : public StoreFile {
public:
    bool create(const std::string& path) override { return file.create(path); }
    bool open(const std::string& path) override { return file.open(path); }
    bool lock() override { return file.lock(); }
    void close() override { file.close(); }
    bool read(uint64_t offset, void* buffer, uint64_t length) override {
        return length <= std::numeric_limits<uint32_t>::max() && file.read(offset, buffer, length);
    }
    bool write(uint64_t offset, const void* buffer, uint64_t length) override {
        return length <= std::numeric_limits<uint32_t>::max() && file.write(offset, buffer, length);
    }
    bool sync() override { return file.sync(); }
    uint64_t size() override { return file.size(); }

private:
    FileIO file;
};

// `position + length` lies inside a file of `fileSize` bytes.
bool inFile(uint64_t position, uint64_t length, uint64_t fileSize) {
    return position <= fileSize && length <= fileSize - position;
}

uint64_t maxStoredTableSize() {
    static const uint64_t bound = compressedSizeBound(AtomicDataStore::TableBytes);
    return bound;
}

uint32_t slotOf(const MurmurHash3& hasher) { return hasher.digest() & (AtomicDataStore::TableSlots - 1); }

// Whether the name's slots at the first `depth` table depths are those of
// `path`: only there does the tree store it.
bool nameLeadsTo(const void* name, size_t size, const uint32_t* path, size_t depth) {
    MurmurHash3 hasher;
    for (size_t d = 0; d < depth; ++d) {
        hasher.feed(name, size);
        if (slotOf(hasher) != path[d]) return false;
    }
    return true;
}

// Runs `work(i)` for every i below `count`, on the calling thread and up to
// `threads` - 1 helpers kept for such work.
void onThreads(size_t count, uint64_t threads, const std::function<void(size_t)>& work) {
    ParallelRunner::shared().run(count, static_cast<unsigned>(std::min<uint64_t>(threads, 64)), work);
}

// How many threads compress `count` items of `bytes` in all: `maxThreads`
// when it is not 0, else a few for large work.
uint64_t compressionThreadsFor(uint64_t count, uint64_t bytes, unsigned maxThreads) {
    constexpr uint64_t bytesPerThread = 256 * 1024;
    if (maxThreads != 0) return std::min<uint64_t>(maxThreads, count);
    // Counting the CPUs reads /proc and the cgroup files: once a process, not at every commit.
    static const unsigned cpus = std::max(1u, platform::usableCpuCount());
    return std::min<uint64_t>({cpus, 8, bytes / bytesPerThread + 1, count});
}

// Compresses every non-empty contents of a commit that is not refused, in the
// map's order. A large commit spreads the work over a few threads; the bytes
// are the same.
std::vector<std::vector<uint8_t>> compressContents(const std::map<std::string, std::vector<uint8_t>>& files,
                                                   const std::vector<const char*>& refusals, unsigned maxThreads) {
    std::vector<const std::vector<uint8_t>*> inputs;
    uint64_t total = 0;
    for (const auto& entry : files) {
        bool refused = refusals[inputs.size()] != nullptr;
        inputs.push_back(refused ? nullptr : &entry.second);
        if (!refused) total += entry.second.size();
    }
    std::vector<std::vector<uint8_t>> outputs(inputs.size());
    onThreads(inputs.size(), compressionThreadsFor(inputs.size(), total, maxThreads), [&](size_t i) {
        if (inputs[i] && !inputs[i]->empty()) compressBytes(*inputs[i], outputs[i], compressionLevel);
    });
    return outputs;
}

// Built in a buffer reserved first: GCC 12 at -O3 misreads an inlined substr + "..." as an overflow.
std::string nameForLog(const std::string& name) {
    if (name.size() <= 200) return name;
    std::string shortened;
    shortened.reserve(203);
    shortened.append(name.data(), 200).append("...", 3);
    return shortened;
}

} // namespace

bool AtomicDataStore::IndexBlock::isValid() const {
    SHA256 sha;
    sha.feed(this, 40);
    SHA256::Digest digest;
    sha.digest(digest);
    return std::memcmp(digest.data(), hash, sizeof hash) == 0;
}

void AtomicDataStore::IndexBlock::updateHash() {
    SHA256 sha;
    sha.feed(this, 40);
    SHA256::Digest digest;
    sha.digest(digest);
    std::memcpy(hash, digest.data(), sizeof hash);
}

AtomicDataStore::AtomicDataStore() : AtomicDataStore(std::make_unique<FileIOStoreFile>()) {}

AtomicDataStore::AtomicDataStore(std::unique_ptr<StoreFile> file)
    : file(std::move(file)), rootTablePos(tempIDBit), nextTempTableID(tempIDBit),
      tableCache(std::make_unique<HashTableCache>(cachedTables)) {}

AtomicDataStore::~AtomicDataStore() {
    modifiableTables.clear();
    file->close();
}

bool AtomicDataStore::failOpen(std::string message) {
    file->close();
    error = std::move(message);
    return false;
}

bool AtomicDataStore::create(const std::string& path) {
    pinnedRoot.reset();
    if (!file->create(path)) {
        error = formatString("Failed to create the $+ file.", kind);
        return false;
    }
    if (!file->lock()) return failOpen(formatString("Failed to lock the $+ file.", kind));
    uint64_t id;
    createMutableHashTable(id);
    rootTablePos = id;
    rootTableSize = 0;
    nextIndexSlot = 0;
    nextGeneration = 0;
    freeRegions.push_back({HeaderSize, 0 - HeaderSize});
    writeMagic = true;
    fileSize = 0;
    return true;
}

bool AtomicDataStore::hasMagic(const uint8_t (&bytes)[4]) { return std::memcmp(bytes, magic, sizeof magic) == 0; }

int AtomicDataStore::chooseIndexBlock(const IndexBlock (&slots)[2]) {
    bool valid0 = slots[0].isValid();
    bool valid1 = slots[1].isValid();
    if ((valid0 && !valid1) || (valid0 && valid1 && slots[0].generation - slots[1].generation == 1)) return 0;
    if ((valid1 && !valid0) || (valid0 && valid1 && slots[1].generation - slots[0].generation == 1)) return 1;
    return -1;
}

const char* AtomicDataStore::refusalOf(uint64_t nameSize, uint64_t contentsSize) {
    if (nameSize > std::numeric_limits<uint16_t>::max()) return "its name is 65536 bytes or longer.";
    // No stored entry may inflate past 4 GiB - 1 bytes (maxInflatedSize).
    if (contentsSize > std::numeric_limits<uint32_t>::max()) return "its contents are 4 GiB or more.";
    return nullptr;
}

uint64_t AtomicDataStore::maxInflatedSize(uint32_t storedSize) {
    return std::min<uint64_t>(std::numeric_limits<uint32_t>::max(), uint64_t(storedSize) * maxInflateRatio + 64);
}

bool AtomicDataStore::readIndexBlock(IndexBlock& block, uint64_t& nextSlot) {
    IndexBlock slots[2];
    if (!file->read(slotOffset, slots, sizeof slots)) return false;
    int chosen = chooseIndexBlock(slots);
    if (chosen < 0) return false;
    block = slots[chosen];
    nextSlot = 1 - chosen;
    return true;
}

bool AtomicDataStore::open(const std::string& path) {
    pinnedRoot.reset();
    if (!file->open(path)) {
        error = formatString("Failed to open the $+ file.", kind);
        return false;
    }
    if (!file->lock()) return failOpen(formatString("The $+ is open in another program.", kind));
    uint8_t header[4];
    if (!file->read(0, header, sizeof header) || !hasMagic(header))
        return failOpen(formatString("This is not a Kelmorvane $+.", kind));
    IndexBlock block;
    uint64_t nextSlot = 0;
    // A root position with the top bit set would read as a store never
    // committed, and a root of size 0 is never written.
    if (!readIndexBlock(block, nextSlot) || (block.rootTablePos & tempIDBit) || block.rootTableSize == 0)
        return failOpen("Failed to read the index block.");
    if (block.freeTableCount == 0) return failOpen("There are no empty regions in this file.");
    fileSize = file->size();

    // The slot's hash holds, so the tables it leads to were written: one that
    // lies past the end went with the file's end. The free region count must
    // fit the file before anything is allocated for it.
    if (!inFile(block.freeTablePos, 0, fileSize) || block.freeTableCount > (fileSize - block.freeTablePos) / 16 ||
        !inFile(block.rootTablePos, block.rootTableSize, fileSize))
        return failOpen(formatString("The $+ file is cut short: it ends at byte $+, before the tables its index "
                                     "leads to.",
                                     kind, fileSize));
    std::vector<Region> regions(block.freeTableCount);
    if (!file->read(block.freeTablePos, regions.data(), regions.size() * sizeof(Region)))
        return failOpen("Failed to read the free region table.");
    // Every free region is checked before a commit writes into it: regions
    // never overlap the header or each other, and only the last one may run
    // to the end of the offset space.
    uint64_t previousEnd = HeaderSize;
    bool reachedEnd = false;
    bool anyFree = false;
    for (const Region& region : regions) {
        if (region.size == 0) continue;
        uint64_t end = region.offset + region.size;
        bool wraps = end < region.offset;
        if (reachedEnd || region.offset < previousEnd || (wraps && end != 0))
            return failOpen("Failed to read the free region table.");
        reachedEnd = end == 0;
        previousEnd = end;
        anyFree = true;
    }
    if (!anyFree) return failOpen("There are no empty regions in this file.");
    // A commit writes into free regions: one over stored data would destroy
    // it, one beyond the end of the file would grow the file to there.
    if (!freeRegionsAreFree(regions, block))
        return failOpen("Failed to read the free region table.");

    nextIndexSlot = nextSlot;
    nextGeneration = block.generation + 1;
    freeRegions = std::move(regions);
    regionsToRelease.push_back({block.freeTablePos, block.freeTableCount * 16});
    while (!freeRegions.empty() && freeRegions.back().size == 0) freeRegions.pop_back();
    rootTablePos = block.rootTablePos;
    rootTableSize = block.rootTableSize;
    return true;
}

bool AtomicDataStore::freeRegionsAreFree(const std::vector<Region>& regions, const IndexBlock& block) {
    std::vector<Region> used = reachedRegions(block.rootTablePos, block.rootTableSize);
    used.push_back({0, HeaderSize});
    used.push_back({block.freeTablePos, block.freeTableCount * sizeof(Region)});
    std::sort(used.begin(), used.end(), [](const Region& a, const Region& b) { return a.offset < b.offset; });
    // The end of every used region before the one at k, so that one look
    // finds any used region that reaches into a free one.
    std::vector<uint64_t> reachBefore(used.size() + 1, 0);
    for (size_t k = 0; k < used.size(); ++k)
        reachBefore[k + 1] = std::max(reachBefore[k], used[k].offset + used[k].size);
    for (const Region& region : regions) {
        if (region.size == 0) continue;
        uint64_t end = region.offset + region.size;
        bool tail = end == 0;
        if (tail ? region.offset > fileSize : end > fileSize) return false;
        // The used regions that start before the free one ends must all end
        // before it starts.
        size_t before = used.size();
        if (!tail)
            before = static_cast<size_t>(
                std::lower_bound(used.begin(), used.end(), end,
                                 [](const Region& r, uint64_t at) { return r.offset < at; }) -
                used.begin());
        if (reachBefore[before] > region.offset) return false;
    }
    return true;
}

std::vector<AtomicDataStore::Region> AtomicDataStore::reachedRegions(uint64_t rootPos, uint32_t rootSize) {
    std::vector<Region> regions;
    if (rootPos & tempIDBit) return regions;
    std::unordered_set<uint64_t> visited;
    collectReached(regions, rootPos, rootSize, 0, visited);
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.offset < b.offset; });
    std::vector<Region> merged;
    for (const Region& region : regions) {
        if (!merged.empty() && region.offset <= merged.back().offset + merged.back().size)
            merged.back().size =
                std::max(merged.back().offset + merged.back().size, region.offset + region.size) - merged.back().offset;
        else
            merged.push_back(region);
    }
    return merged;
}

void AtomicDataStore::collectReached(std::vector<Region>& regions, uint64_t position, uint32_t size,
                                     uint32_t depth, std::unordered_set<uint64_t>& visited) {
    auto add = [&](uint64_t at, uint64_t length) {
        if (at < fileSize && length != 0) regions.push_back({at, std::min(length, fileSize - at)});
    };
    add(position, size);
    if (depth >= MaxTableDepth || !visited.insert(position).second) return;
    auto table = std::make_unique<HashTable>();
    if (loadTable(*table, position, size) != TableLoad::OK) return;
    for (const HashTableEntry& slot : table->entries) {
        if (slot.type == SlotChildTable)
            collectReached(regions, slot.position, slot.storedSize, depth + 1, visited);
        else if (slot.type == SlotDescriptor)
            add(slot.position, uint64_t(slot.nameLength) + slot.storedSize);
    }
}

AtomicDataStore::TableLoad AtomicDataStore::loadTable(HashTable& table, uint64_t position, uint32_t size) {
    if (size == 0 || size > maxStoredTableSize() || !inFile(position, size, fileSize)) return TableLoad::CannotRead;
    std::vector<uint8_t> stored(size);
    if (!file->read(position, stored.data(), size)) return TableLoad::CannotRead;
    switch (inflateExactly(stored, {reinterpret_cast<uint8_t*>(&table), TableBytes})) {
    case InflateResult::Done: return TableLoad::OK;
    case InflateResult::Damaged: return TableLoad::Damaged;
    case InflateResult::TooLarge:
    case InflateResult::TooSmall: break;
    }
    return TableLoad::WrongSize;
}

void AtomicDataStore::readTable(HashTable& table, uint64_t position, uint32_t size, const char* readMessage) {
    switch (loadTable(table, position, size)) {
    case TableLoad::OK: return;
    case TableLoad::CannotRead: crash(formatString(readMessage, std::hex, position));
    case TableLoad::Damaged: crash("Failed to uncompress a hash table.");
    case TableLoad::WrongSize: crash("An uncompressed hash table is the wrong size.");
    }
}

std::shared_ptr<const AtomicDataStore::HashTable> AtomicDataStore::cachedTable(uint64_t position, uint32_t size,
                                                                               const char* readMessage, bool keep) {
    if (auto table = tableCache->find(position, size)) return table;
    auto table = std::make_shared<HashTable>();
    readTable(*table, position, size, readMessage);
    if (keep) tableCache->insert(position, size, table);
    return table;
}

bool AtomicDataStore::tryReadStoredName(const HashTableEntry& slot, std::string& name) {
    if (!inFile(slot.position, slot.nameLength, fileSize)) return false;
    name.resize(slot.nameLength);
    return readWritten(slot.position, name.data(), slot.nameLength);
}

void AtomicDataStore::readStoredName(const HashTableEntry& slot, std::string& name, const char* message) {
    if (!tryReadStoredName(slot, name)) crash(message);
}

bool AtomicDataStore::read(const std::string& name, std::vector<uint8_t>& bytes) {
    const char* damage = nullptr;
    Entry entry = readEntry(name, bytes, damage);
    if (entry == Entry::Damaged) crash(damage);
    return entry == Entry::Found;
}

AtomicDataStore::Entry AtomicDataStore::readEntry(const std::string& name, std::vector<uint8_t>& bytes,
                                                  const char*& damage) {
    std::shared_lock guard(lock);
    bytes.clear();
    damage = nullptr;
    if (rootTablePos & tempIDBit) return Entry::Absent;
    if (name.size() > std::numeric_limits<uint16_t>::max()) return Entry::Absent;
    MurmurHash3 hasher;
    uint64_t position = rootTablePos;
    uint32_t size = rootTableSize;
    std::shared_ptr<const HashTable> held;
    uint32_t path[MaxTableDepth];
    for (uint32_t depth = 0;; ++depth) {
        if (depth >= MaxTableDepth) crash("A hash table is nested too deeply.");
        // The root of the last commit is at hand without the cache's lock;
        // it changes only under the exclusive lock.
        const HashTable* table = pinnedRoot.get();
        if (depth != 0 || !table || pinnedRootPos != position || pinnedRootSize != size) {
            held = cachedTable(position, size, "Failed to read a hash table: hashTablePos=0x$+$+", true);
            table = held.get();
        }
        hasher.feed(name.data(), name.size());
        path[depth] = slotOf(hasher);
        const HashTableEntry& slot = table->entries[path[depth]];
        if (slot.type == SlotChildTable) {
            position = slot.position;
            size = slot.storedSize;
            continue;
        }
        if (slot.type != SlotDescriptor || slot.nameLength != name.size()) return Entry::Absent;
        // The stored name and the contents after it, in one read when both
        // lie in the file. The name is compared first: another name's
        // descriptor means this one is absent, whatever its data holds.
        if (!inFile(slot.position, slot.nameLength, fileSize)) crash("Failed to read a file name.");
        uint64_t total = uint64_t(slot.nameLength) + slot.storedSize;
        bool whole = slot.storedSize != 0 && inFile(slot.position, total, fileSize);
        // The stored bytes land in a buffer kept by the reading thread: a
        // read allocates nothing of its own.
        thread_local std::vector<uint8_t> stored;
        stored.resize(whole ? total : slot.nameLength);
        Entry entry = Entry::Found;
        if (!stored.empty() && !file->read(slot.position, stored.data(), stored.size()))
            crash(whole ? "Failed to read file data." : "Failed to read a file name.");
        if (!name.empty() && std::memcmp(stored.data(), name.data(), name.size()) != 0) {
            // Another name of this length stored here is reached through
            // these very slots; one that is not had its name damaged.
            entry = nameLeadsTo(stored.data(), slot.nameLength, path, depth + 1) ? Entry::Absent : Entry::Misnamed;
        } else if (!whole) {
            damage = "Failed to read file data.";
        } else if (!uncompressBytes({stored.data() + slot.nameLength, slot.storedSize}, bytes,
                                    maxInflatedSize(slot.storedSize))) {
            damage = "Failed to uncompress file data.";
        }
        if (damage) {
            bytes.clear();
            entry = Entry::Damaged;
        }
        if (stored.capacity() > keptReadBuffer) std::vector<uint8_t>().swap(stored);
        return entry;
    }
}

std::vector<std::string> AtomicDataStore::getAllFiles() {
    std::shared_lock guard(lock);
    std::vector<std::string> names;
    if (rootTablePos & tempIDBit) return names;
    std::unordered_set<uint64_t> visited;
    std::vector<uint32_t> path;
    switch (scanHashTable(names, nullptr, rootTablePos, rootTableSize, path, visited).kind) {
    case WalkFailure::None: break;
    case WalkFailure::TableCannotRead:
    case WalkFailure::TableShared: crash("Failed to read a hash table.");
    case WalkFailure::TableDamaged: crash("Failed to uncompress a hash table.");
    case WalkFailure::TableWrongSize: crash("An uncompressed hash table is the wrong size.");
    case WalkFailure::TooDeep: crash("A hash table is nested too deeply.");
    case WalkFailure::NameCannotRead: crash("Failed to read the world file.");
    }
    return names;
}

AtomicDataStore::Listing AtomicDataStore::listEntries() {
    std::shared_lock guard(lock);
    Listing listing;
    if (rootTablePos & tempIDBit) return listing;
    std::unordered_set<uint64_t> visited;
    std::vector<uint32_t> path;
    WalkFailure failure = scanHashTable(listing.names, &listing.misplaced, rootTablePos, rootTableSize, path, visited);
    const char* what = "";
    switch (failure.kind) {
    case WalkFailure::None: return listing;
    case WalkFailure::TableCannotRead: what = "lies outside the file"; break;
    case WalkFailure::TableDamaged: what = "does not uncompress"; break;
    case WalkFailure::TableWrongSize: what = "uncompresses to the wrong size"; break;
    case WalkFailure::TooDeep: what = "is nested too deeply"; break;
    case WalkFailure::TableShared: what = "is reached from two slots"; break;
    case WalkFailure::NameCannotRead:
        listing.damage =
            formatString("name of the entry at 0x$+$+ lies outside the file", std::hex, failure.position);
        return listing;
    }
    listing.damage = formatString("hash table at 0x$+$+ $+", std::hex, failure.position, what);
    return listing;
}

AtomicDataStore::WalkFailure AtomicDataStore::scanHashTable(std::vector<std::string>& names,
                                                            std::vector<std::string>* misplaced, uint64_t position,
                                                            uint32_t size, std::vector<uint32_t>& path,
                                                            std::unordered_set<uint64_t>& visited) {
    // A written tree never nests deeper than the bound or shares a table, so
    // a damaged file can make this walk neither endless nor exponential.
    if (path.size() >= MaxTableDepth) return {WalkFailure::TooDeep, position};
    if (!visited.insert(position).second) return {WalkFailure::TableShared, position};
    // A listing visits every table once: it reads through the cache without
    // filling it with tables that reads may never need.
    std::shared_ptr<const HashTable> table = tableCache->find(position, size);
    if (!table) {
        auto loaded = std::make_shared<HashTable>();
        switch (loadTable(*loaded, position, size)) {
        case TableLoad::OK: break;
        case TableLoad::CannotRead: return {WalkFailure::TableCannotRead, position};
        case TableLoad::Damaged: return {WalkFailure::TableDamaged, position};
        case TableLoad::WrongSize: return {WalkFailure::TableWrongSize, position};
        }
        table = std::move(loaded);
    }
    for (uint32_t i = 0; i < TableSlots; ++i) {
        const HashTableEntry& slot = table->entries[i];
        if (slot.type != SlotChildTable && slot.type != SlotDescriptor) continue;
        path.push_back(i);
        if (slot.type == SlotChildTable) {
            WalkFailure failure = scanHashTable(names, misplaced, slot.position, slot.storedSize, path, visited);
            if (failure.kind != WalkFailure::None) return failure;
        } else {
            std::string name;
            if (!tryReadStoredName(slot, name)) return {WalkFailure::NameCannotRead, slot.position};
            if (misplaced && !nameLeadsTo(name.data(), name.size(), path.data(), path.size()))
                misplaced->push_back(name);
            names.push_back(std::move(name));
        }
        path.pop_back();
    }
    return {};
}

AtomicDataStore::HashTable& AtomicDataStore::getMutableHashTable(uint64_t position, uint32_t size) {
    auto found = modifiableTables.find(position);
    if (found != modifiableTables.end()) return *found->second;
    // Only a damaged file points a table at bytes this commit has written:
    // those are read as written.
    if (overlapsBatch(position, size)) flushWrites();
    auto table = cachedTable(position, size, "Failed to read a hash table, pos=0x$+$+", true);
    // A child position from the file must be a file position: one with the
    // top bit set would be taken for a table of this commit.
    for (const HashTableEntry& slot : table->entries)
        if (slot.type == SlotChildTable && (slot.position & tempIDBit))
            crash(formatString("Failed to read a hash table, pos=0x$+$+", std::hex, slot.position));
    return *modifiableTables.emplace(position, std::make_unique<HashTable>(*table)).first->second;
}

AtomicDataStore::HashTable& AtomicDataStore::createMutableHashTable(uint64_t& id) {
    id = nextTempTableID++;
    return *modifiableTables.emplace(id, std::make_unique<HashTable>()).first->second;
}

bool AtomicDataStore::encodeFileRecur(MurmurHash3& hasher, const std::string& name,
                                      const std::vector<uint8_t>& contents, uint64_t tablePos, uint32_t tableSize,
                                      uint32_t depth) {
    for (;; ++depth) {
        if (depth >= MaxTableDepth) crash("A hash table is nested too deeply.");
        HashTable& table = getMutableHashTable(tablePos, tableSize);
        hasher.feed(name.data(), name.size());
        HashTableEntry& slot = table.entries[slotOf(hasher)];
        switch (slot.type) {
        case SlotEmpty:
            encodeFileDescriptor(slot, name, contents);
            return true;
        case SlotChildTable:
            tablePos = slot.position;
            tableSize = slot.storedSize;
            continue;
        case SlotDescriptor: {
            std::string existing;
            // The name may have been written by this commit.
            readStoredName(slot, existing, "Failed to read the world file.");
            if (existing == name) {
                regionsToRelease.push_back({slot.position, uint64_t(slot.nameLength) + slot.storedSize});
                encodeFileDescriptor(slot, name, contents);
                return true;
            }
            if (contents.empty()) return true;
            // Both names go one level deeper until their slots differ. Find
            // that level first: a name that meets the other at every level
            // down to the bound is refused before anything changes.
            MurmurHash3 newHasher = hasher;
            MurmurHash3 oldHasher;
            for (uint32_t d = 0; d <= depth; ++d) oldHasher.feed(existing.data(), existing.size());
            bool separates = false;
            for (uint32_t d = depth + 1; d < MaxTableDepth && !separates; ++d) {
                newHasher.feed(name.data(), name.size());
                oldHasher.feed(existing.data(), existing.size());
                separates = slotOf(newHasher) != slotOf(oldHasher);
            }
            if (!separates) {
                Log::error(formatString("Refused to store '$+' in the world file: its slots collide with '$+' "
                                        "at every table depth.",
                                        nameForLog(name), nameForLog(existing)));
                return false;
            }
            MurmurHash3 existingHasher;
            for (uint32_t d = 0; d < depth + 2; ++d) existingHasher.feed(existing.data(), existing.size());
            HashTableEntry moved = slot;
            uint64_t id;
            HashTable& child = createMutableHashTable(id);
            child.entries[slotOf(existingHasher)] = moved;
            // `slot` stays valid: tables never move while they are modified.
            slot = HashTableEntry{SlotChildTable, 0, 0, 0, id};
            tablePos = id;
            tableSize = 0;
            continue;
        }
        default:
            crash("Unexpected hash table entry type.");
        }
    }
}

std::string AtomicDataStore::WriteFailure::message() const {
    switch (kind) {
    case DescriptorHeader:
        return formatString("Failed to write a file descriptor header: descPos=0x$+$+, filename=$+", std::hex,
                            position, *name);
    case DescriptorPayload:
        return formatString("Failed to write a file descriptor payload: descPos=0x$+$+, filename=$+, size=$+",
                            std::hex, position, *name, size);
    case Fixed:
        break;
    }
    return text;
}

void AtomicDataStore::writeAt(uint64_t offset, const void* data, uint64_t length, const WriteFailure& failure) {
    tableCache->dropOverlapping(offset, length);
    if (pinnedRoot && length != 0 && offset < pinnedRootPos + pinnedRootSize && pinnedRootPos < offset + length)
        pinnedRoot.reset();
    fileSize = std::max(fileSize, offset + length);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A commit writes mostly one region after another: those go out as one
    // write. The message of a failed write is that of its first part.
    if (!writeBatch.empty() && offset == writeBatchOffset + writeBatch.size() &&
        writeBatch.size() + length <= maxWriteBatch) {
        writeBatch.insert(writeBatch.end(), bytes, bytes + length);
        return;
    }
    flushWrites();
    if (length > maxWriteBatch / 2) {
        if (!file->write(offset, data, length)) crash(failure.message());
        return;
    }
    writeBatchOffset = offset;
    writeBatch.assign(bytes, bytes + length);
    writeBatchFailure = failure;
}

void AtomicDataStore::flushWrites() {
    if (writeBatch.empty()) return;
    if (!file->write(writeBatchOffset, writeBatch.data(), writeBatch.size())) crash(writeBatchFailure.message());
    writeBatch.clear();
}

bool AtomicDataStore::overlapsBatch(uint64_t offset, uint64_t length) const {
    return !writeBatch.empty() && length != 0 && offset < writeBatchOffset + writeBatch.size() &&
           writeBatchOffset < offset + length;
}

bool AtomicDataStore::readWritten(uint64_t offset, void* buffer, uint64_t length) {
    if (length == 0) return true;
    if (overlapsBatch(offset, length)) {
        if (offset >= writeBatchOffset && offset + length <= writeBatchOffset + writeBatch.size()) {
            std::memcpy(buffer, writeBatch.data() + (offset - writeBatchOffset), length);
            return true;
        }
        flushWrites();
    }
    return file->read(offset, buffer, length);
}

void AtomicDataStore::syncFile(const char* message) {
    flushWrites();
    if (!file->sync()) crash(message);
}

void AtomicDataStore::encodeFileDescriptor(HashTableEntry& slot, const std::string& name,
                                           const std::vector<uint8_t>& contents) {
    if (contents.empty()) {
        slot = HashTableEntry{};
        return;
    }
    uint64_t position = allocStorageRegion(name.size() + contents.size());
    if (!name.empty())
        writeAt(position, name.data(), name.size(), {WriteFailure::DescriptorHeader, position, name});
    writeAt(position + name.size(), contents.data(), contents.size(),
            {WriteFailure::DescriptorPayload, position, name, contents.size()});
    slot = HashTableEntry{SlotDescriptor, 0, static_cast<uint16_t>(name.size()),
                          static_cast<uint32_t>(contents.size()), position};
}

uint64_t AtomicDataStore::allocStorageRegion(uint64_t size) {
    for (size_t i = 0; i < freeRegions.size(); ++i) {
        Region& region = freeRegions[i];
        if (region.size < size) continue;
        uint64_t offset = region.offset;
        region.offset += size;
        region.size -= size;
        if (region.size == 0) freeRegions.erase(freeRegions.begin() + i);
        return offset;
    }
    crash("Failed to find any storage region in this world file!");
}

void AtomicDataStore::writeHashTable(uint64_t& position, uint32_t& size) {
    const uint64_t key = position;
    auto found = modifiableTables.find(key);
    if (found == modifiableTables.end()) {
        // A damaged tree in which a second slot leads to a table this commit
        // rewrites: that slot would be left pointing at released space.
        if (rewrittenTables.count(position))
            crash(formatString("A hash table is shared by two slots: pos=0x$+$+", std::hex, position));
        return;
    }
    // Taken out before its children are written, so a damaged tree whose
    // child points back at a table of this commit cannot recurse forever.
    std::unique_ptr<HashTable> table = std::move(found->second);
    modifiableTables.erase(found);
    if (!(position & tempIDBit)) rewrittenTables.insert(position);
    for (HashTableEntry& slot : table->entries)
        if (slot.type == SlotChildTable) writeHashTable(slot.position, slot.storedSize);
    if (!(position & tempIDBit)) {
        if (size == 0) crash("AtomicDataStore::writeHashTable: original size is 0");
        regionsToRelease.push_back({position, size});
    }
    std::vector<uint8_t> compressed;
    if (auto early = compressedTables.find(key); early != compressedTables.end())
        compressed = std::move(early->second);
    else
        compressBytes({reinterpret_cast<const uint8_t*>(table.get()), TableBytes}, compressed, compressionLevel);
    if (compressed.empty()) crash("Sanity check failed: size is 0 for compressed data");
    uint64_t newPosition = allocStorageRegion(compressed.size());
    writeAt(newPosition, compressed.data(), compressed.size(), "Failed to write a hash table to the world file.");
    position = newPosition;
    size = static_cast<uint32_t>(compressed.size());
    // Reads after this commit find the new table without inflating it.
    tableCache->insert(position, size, std::move(table));
}

void AtomicDataStore::compressLeafTables() {
    // A table none of whose children is rewritten by this commit keeps its
    // bytes whatever is written before it: those are compressed together
    // up front. The others wait until their children have their places.
    std::vector<std::pair<uint64_t, const HashTable*>> leaves;
    for (const auto& [key, table] : modifiableTables) {
        bool leaf = true;
        for (const HashTableEntry& slot : table->entries)
            if (slot.type == SlotChildTable && modifiableTables.count(slot.position)) {
                leaf = false;
                break;
            }
        if (leaf) leaves.push_back({key, table.get()});
    }
    std::vector<std::vector<uint8_t>> compressed(leaves.size());
    // A table takes little time: a helper is worth waking for a few only.
    uint64_t threads = std::min<uint64_t>(compressionThreadsFor(leaves.size(), leaves.size() * TableBytes,
                                                                compressionThreads.load()),
                                          leaves.size() / 4);
    if (threads < 2) return;
    onThreads(leaves.size(), threads, [&](size_t i) {
        compressBytes({reinterpret_cast<const uint8_t*>(leaves[i].second), TableBytes}, compressed[i],
                      compressionLevel);
    });
    for (size_t i = 0; i < leaves.size(); ++i) compressedTables.emplace(leaves[i].first, std::move(compressed[i]));
}

void AtomicDataStore::flushHashTables() {
    compressLeafTables();
    writeHashTable(rootTablePos, rootTableSize);
    pinnedRoot = tableCache->find(rootTablePos, rootTableSize);
    pinnedRootPos = rootTablePos;
    pinnedRootSize = rootTableSize;
    modifiableTables.clear();
    rewrittenTables.clear();
    compressedTables.clear();
}

void AtomicDataStore::writeFreeRegionTable(uint64_t& position, uint64_t& count) {
    std::vector<Region> list = freeRegions;
    list.insert(list.end(), regionsToRelease.begin(), regionsToRelease.end());
    regionsToRelease.clear();
    auto byOffset = [](const Region& a, const Region& b) { return a.offset < b.offset; };
    std::sort(list.begin(), list.end(), byOffset);
    std::vector<Region> merged;
    merged.reserve(list.size() + 1);
    for (const Region& region : list) {
        if (!merged.empty() && merged.back().offset + merged.back().size == region.offset)
            merged.back().size += region.size;
        else
            merged.push_back(region);
    }
    merged.push_back({0, 0});
    uint64_t tableBytes = merged.size() * sizeof(Region);

    // The table's own bytes come from space free before this commit's
    // releases, and are freed by the next commit.
    uint64_t at = allocStorageRegion(tableBytes);
    regionsToRelease.push_back({at, tableBytes});
    uint64_t atEnd = at + tableBytes;
    bool removed = false;
    for (Region& region : merged) {
        if (region.size == 0) continue;
        uint64_t end = region.offset + region.size;
        if (region.offset == at) {
            region.offset += tableBytes;
            region.size -= tableBytes;
            if (region.size == 0) region.offset = 0;
        } else if (end == atEnd) {
            region.size -= tableBytes;
        } else if (region.offset < at && (end > atEnd || end == 0)) {
            merged.back() = {atEnd, end - atEnd};
            region.size = at - region.offset;
        } else {
            continue;
        }
        removed = true;
        break;
    }
    if (!removed) crash("Sanity check failed: the free region table lies outside the free regions");
    std::sort(merged.begin(), merged.end(), byOffset);

    writeAt(at, merged.data(), tableBytes, "Failed to write the new free region table.");
    position = at;
    count = merged.size();
    freeRegions = std::move(merged);
    while (!freeRegions.empty() && freeRegions.back().size == 0) freeRegions.pop_back();
}

std::vector<std::string> AtomicDataStore::update(const std::map<std::string, std::vector<uint8_t>>& files,
                                                 uint64_t generation) {
    std::vector<std::string> refused;
    if (files.empty() && !writeMagic) {
        lastFinishedGeneration.store(generation);
        return refused;
    }
    auto start = std::chrono::steady_clock::now();
    // Entries that can never be stored, or never read back, are refused
    // before any work is spent on them.
    std::vector<const char*> refusals;
    refusals.reserve(files.size());
    for (const auto& [name, contents] : files) refusals.push_back(refusalOf(name.size(), contents.size()));
    // Compressed before the lock is taken, so readers wait only for the
    // writes.
    std::vector<std::vector<uint8_t>> packed = compressContents(files, refusals, compressionThreads.load());
    std::unique_lock guard(lock);

    size_t index = 0;
    for (const auto& [name, contents] : files) {
        const char* reason = refusals[index];
        const std::vector<uint8_t>& compressed = packed[index++];
        if (!reason && compressed.size() > std::numeric_limits<uint32_t>::max())
            reason = "its contents compress to 4 GiB or more.";
        if (reason) {
            // Such a name can never be stored, so deleting it changes nothing.
            if (contents.empty()) continue;
            Log::error(formatString("Refused to store '$+' in the world file: $+", nameForLog(name), reason));
            refused.push_back(name);
            continue;
        }
        MurmurHash3 hasher;
        if (!encodeFileRecur(hasher, name, compressed, rootTablePos, rootTableSize, 0)) refused.push_back(name);
    }
    flushHashTables();

    IndexBlock block;
    writeFreeRegionTable(block.freeTablePos, block.freeTableCount);
    syncFile("Failed to sync the world data.");

    block.rootTablePos = rootTablePos;
    block.rootTableSize = rootTableSize;
    block.generation = nextGeneration++;
    block.updateHash();
    writeAt(slotOffset + slotSize * nextIndexSlot, &block, slotSize, "Failed to write the new index.");
    syncFile("Failed to sync the new index.");

    nextIndexSlot ^= 1;
    uint8_t wiped[slotSize];
    std::memset(wiped, 0xFF, sizeof wiped);
    writeAt(slotOffset + slotSize * nextIndexSlot, wiped, slotSize, "Failed to wipe the old index.");
    // The wipe need not be flushed: until it reaches the disk both slots are
    // valid with consecutive generations and the newer one is chosen, whose
    // regions no later commit writes over before its own index is on the
    // disk. Only a new file's magic must be there before its first commit
    // counts as done.
    if (writeMagic) {
        writeAt(0, magic, sizeof magic, "Failed to write the main header.");
        writeMagic = false;
        syncFile("Failed to sync the world file.");
    }
    flushWrites();
    writeBatch.shrink_to_fit();

    lastFinishedGeneration.store(generation);
    auto elapsed = std::chrono::steady_clock::now() - start;
    lastWriteTimeUS.store(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    return refused;
}
