#include "storage/AtomicDataStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ios>
#include <random>

#include "core/Compression.h"
#include "core/Format.h"
#include "core/MurmurHash3.h"
#include "support/ByteUtil.h"
#include "support/ForkingDeathTests.h"
#include "support/SimulatedDisk.h"
#include "support/StoreCheck.h"
#include "support/TestUtil.h"

namespace atomic_data_store_test {

using Files = std::map<std::string, std::vector<uint8_t>>;
using testutil::bytesOf;
using testutil::checkStoreImage;
using testutil::StoreRegion;

std::vector<uint8_t> compressed(const std::string& text) {
    std::vector<uint8_t> out;
    compressBytes(bytesOf(text), out, 9);
    return out;
}

std::string readEntry(AtomicDataStore& store, const std::string& name) {
    std::vector<uint8_t> bytes{'x'};
    if (!store.read(name, bytes)) {
        EXPECT_TRUE(bytes.empty());
        return "<absent>";
    }
    return std::string(bytes.begin(), bytes.end());
}

std::string sortedNames(AtomicDataStore& store) {
    auto names = store.getAllFiles();
    std::sort(names.begin(), names.end());
    std::string out;
    for (auto& name : names) out += name + ";";
    return out;
}

const std::string wipedSlot(72, '\xFF');

// Two names whose slots agree down to depth `agree` and differ below it.
std::pair<std::string, std::string> namesSharingSlots(uint32_t agree, const std::string& prefix = "n") {
    std::map<std::vector<uint32_t>, std::string> seen;
    for (int i = 0;; ++i) {
        std::string name = prefix + std::to_string(i);
        std::vector<uint32_t> key;
        for (uint32_t d = 0; d <= agree; ++d) key.push_back(testutil::nameSlot(name, d));
        auto [it, added] = seen.emplace(key, name);
        if (!added && testutil::nameSlot(name, agree + 1) != testutil::nameSlot(it->second, agree + 1))
            return {it->second, name};
    }
}

// MurmurHash3's block step: mixing two 4-byte blocks whose mixed values
// differ in bit 18 and then in bit 31 ends in the same state from any start,
// so names built from such pairs collide at every table depth.
uint32_t mixBlock(uint32_t k) {
    k *= 0xcc9e2d51;
    k = (k << 15) | (k >> 17);
    return k * 0x1b873593;
}
uint32_t inverseOf(uint32_t odd) {
    uint32_t x = odd;
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}
uint32_t unmixBlock(uint32_t m) {
    m *= inverseOf(0x1b873593);
    m = (m >> 15) | (m << 17);
    return m * inverseOf(0xcc9e2d51);
}
// No control bytes (the mixing differences flip high bits, so not ASCII).
bool printable(uint32_t k) {
    for (int i = 0; i < 4; ++i) {
        uint8_t c = (k >> (8 * i)) & 0xFF;
        if (c < 0x21 || c == 0x7f) return false;
    }
    return true;
}
std::string blockText(uint32_t k) { return std::string(reinterpret_cast<const char*>(&k), 4); }

// 2^pairs user-chosen names, all of the same length, whose slots collide at
// every depth.
std::vector<std::string> collidingNames(int pairs) {
    std::vector<std::pair<std::string, std::string>> choices;
    std::mt19937 random(7);
    while (static_cast<int>(choices.size()) < pairs) {
        uint32_t k = random(), j = random();
        uint32_t k1 = unmixBlock(mixBlock(k) ^ (1u << 18)), j1 = unmixBlock(mixBlock(j) ^ (1u << 31));
        if (printable(k) && printable(k1) && printable(j) && printable(j1))
            choices.push_back({blockText(k) + blockText(j), blockText(k1) + blockText(j1)});
    }
    std::vector<std::string> names{"players/"};
    for (auto& [a, b] : choices) {
        std::vector<std::string> next;
        for (auto& name : names) {
            next.push_back(name + a);
            next.push_back(name + b);
        }
        names = next;
    }
    for (auto& name : names) name += ".dat";
    return names;
}

// Death tests match what the process wrote to standard error; the log goes
// to standard output.
std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr(".[]()*+?{}|^$\\", c)) out += '\\';
        out += c;
    }
    return out;
}
#define EXPECT_CRASH(statement, message)                                                                     \
    if (testutil::ForkingDeathTests forking; false) {                                                        \
    } else                                                                                                   \
        EXPECT_DEATH(                                                                                        \
            {                                                                                                \
                testutil::ForkingDeathTests::enterChild();                                                   \
                dup2(2, 1);                                                                                  \
                statement;                                                                                   \
            },                                                                                               \
            literal("[CRASH] " + std::string(message)))

// A container built byte by byte, for damaged and hand-made files.
struct CraftedFile {
    std::string bytes = std::string(148, '\0');

    uint64_t append(const std::string& data) {
        uint64_t at = bytes.size();
        bytes += data;
        return at;
    }
    uint64_t appendDescriptor(const std::string& name, const std::string& contents, uint32_t& storedSize) {
        auto data = compressed(contents);
        storedSize = static_cast<uint32_t>(data.size());
        return append(name + std::string(data.begin(), data.end()));
    }
    static std::string slot(uint8_t type, uint16_t nameLength, uint32_t size, uint64_t position) {
        std::string e(16, '\0');
        e[0] = static_cast<char>(type);
        std::memcpy(e.data() + 2, &nameLength, 2);
        std::memcpy(e.data() + 4, &size, 4);
        std::memcpy(e.data() + 8, &position, 8);
        return e;
    }
    // A table with the given slots, stored as its zlib stream; `raw` allows
    // a wrong inflated size.
    uint64_t appendTable(const std::map<uint32_t, std::string>& slots, uint32_t& storedSize,
                         size_t raw = 8192) {
        std::string table(raw, '\0');
        for (auto& [index, entry] : slots) table.replace(16 * index, 16, entry);
        auto data = compressed(table);
        storedSize = static_cast<uint32_t>(data.size());
        return append(std::string(data.begin(), data.end()));
    }
    // Free-region table (everything after it free), header and slot 0.
    void finish(uint64_t rootPos, uint32_t rootSize, uint64_t generation = 0) {
        uint64_t at = bytes.size();
        uint64_t tail[2] = {at + 16, 0 - (at + 16)};
        append(std::string(reinterpret_cast<const char*>(tail), 16));
        bytes.replace(0, 4, std::string("\0KLW", 4));
        bytes.replace(4, 72, testutil::makeIndexSlot(rootPos, rootSize, at, 1, generation));
        bytes.replace(76, 72, wipedSlot);
    }
};

class AtomicDataStoreTest : public ::testing::Test {
protected:
    testutil::TempDir dir;
    std::string path = dir.file("world.kelmorvane");

    std::string fileBytes() { return testutil::readFile(path); }
};

TEST_F(AtomicDataStoreTest, FirstCommitLayout) {
    AtomicDataStore store;
    ASSERT_TRUE(store.create(path)) << store.getError();
    // Nothing reaches the file before the first commit.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(readEntry(store, "a"), "<absent>");
    EXPECT_TRUE(store.getAllFiles().empty());

    EXPECT_TRUE(store.update({{"a", bytesOf("hello")}}, 5).empty());
    EXPECT_EQ(store.getLastFinishedGeneration(), 5u);
    EXPECT_EQ(readEntry(store, "a"), "hello");

    std::string bytes = fileBytes();
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0KLW", 4));
    EXPECT_EQ(bytes.substr(76, 72), wipedSlot);
    auto image = checkStoreImage(bytes);
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.slot, 0);
    EXPECT_EQ(image.generation, 0u);
    // The descriptor is the name followed by the level-9 stream, at the
    // first free byte; the root table and the free-region table follow.
    auto data = compressed("hello");
    EXPECT_EQ(bytes.substr(148, 1 + data.size()), "a" + std::string(data.begin(), data.end()));
    EXPECT_EQ(image.rootPos, 148 + 1 + data.size());
    uint64_t freeTablePos = image.rootPos + image.rootSize;
    EXPECT_EQ(image.freeTablePos, freeTablePos);
    // Two entries: the placeholder, and the rest of the space after the
    // table's own 32 bytes.
    std::vector<StoreRegion> expectedFree{{0, 0}, {freeTablePos + 32, 0 - (freeTablePos + 32)}};
    EXPECT_EQ(image.freeTable, expectedFree);
    EXPECT_EQ(bytes.size(), freeTablePos + 32);
}

TEST_F(AtomicDataStoreTest, GenerationsAlternateAndReleasedRegionsAreReusedByTheNextCommit) {
    AtomicDataStore store;
    ASSERT_TRUE(store.create(path));
    store.update({{"a", bytesOf("first")}}, 1);
    auto first = checkStoreImage(fileBytes());
    ASSERT_EQ(first.problem, "");

    // Replacing with the same contents still writes a new descriptor.
    store.update({{"a", bytesOf("first")}}, 2);
    std::string bytes = fileBytes();
    auto second = checkStoreImage(bytes);
    ASSERT_EQ(second.problem, "");
    EXPECT_EQ(second.slot, 1);
    EXPECT_EQ(second.generation, 1u);
    EXPECT_EQ(bytes.substr(4, 72), wipedSlot);
    uint64_t oldEnd = first.freeTablePos + 32;
    ASSERT_EQ(second.live.size(), 3u);
    EXPECT_GE(second.rootPos, oldEnd);
    // The old descriptor, root table and free table form one merged region;
    // the new free table took the first fit from the space free before. The
    // size-0 entry kept from the last table and this table's placeholder
    // sort first.
    uint64_t tableEnd = second.freeTablePos + 64;
    std::vector<StoreRegion> expectedFree{{0, 0}, {0, 0}, {148, oldEnd - 148}, {tableEnd, 0 - tableEnd}};
    EXPECT_EQ(second.freeTable, expectedFree);

    store.update({{"a", bytesOf("third")}}, 3);
    bytes = fileBytes();
    auto third = checkStoreImage(bytes);
    ASSERT_EQ(third.problem, "");
    EXPECT_EQ(third.slot, 0);
    EXPECT_EQ(third.generation, 2u);
    EXPECT_EQ(bytes.substr(76, 72), wipedSlot);
    EXPECT_EQ(bytes.substr(148, 1), "a"); // reuses the space released before
    EXPECT_EQ(readEntry(store, "a"), "third");
}

TEST_F(AtomicDataStoreTest, ReopenedStoreFreesThePreviousFreeTableOnItsFirstCommit) {
    uint64_t oldFreeTable;
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.create(path));
        store.update({{"a", bytesOf("alpha")}, {"b", bytesOf("beta")}}, 1);
        store.update({{"b", bytesOf("beta 2")}}, 2);
        oldFreeTable = checkStoreImage(fileBytes()).freeTablePos;
    }
    AtomicDataStore store;
    ASSERT_TRUE(store.open(path)) << store.getError();
    EXPECT_EQ(store.getError(), "");
    EXPECT_EQ(store.getLastFinishedGeneration(), 0u);
    EXPECT_EQ(readEntry(store, "a"), "alpha");
    EXPECT_EQ(readEntry(store, "b"), "beta 2");
    store.update({{"c", bytesOf("gamma")}}, 3);
    auto image = checkStoreImage(fileBytes());
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.generation, 2u);
    bool freed = false;
    for (auto& region : image.freeTable)
        freed |= region.size && region.offset <= oldFreeTable && oldFreeTable < region.offset + region.size;
    EXPECT_TRUE(freed);
    EXPECT_EQ(sortedNames(store), "a;b;c;");
}

TEST_F(AtomicDataStoreTest, EmptyCommits) {
    {
        // The first commit of a created store writes a valid empty container
        // even with no files.
        AtomicDataStore store;
        ASSERT_TRUE(store.create(path));
        store.update({}, 4);
        auto image = checkStoreImage(fileBytes());
        ASSERT_EQ(image.problem, "");
        EXPECT_EQ(image.tables, 1u);
        EXPECT_TRUE(store.getAllFiles().empty());
    }
    AtomicDataStore store;
    ASSERT_TRUE(store.open(path));
    std::string before = fileBytes();
    store.update({}, 77);
    EXPECT_EQ(store.getLastFinishedGeneration(), 77u);
    EXPECT_EQ(fileBytes(), before);

    // Deleting only absent names still rewrites the root and commits.
    store.update({{"missing", {}}}, 78);
    auto image = checkStoreImage(fileBytes());
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.generation, 1u);
    EXPECT_NE(image.rootPos, checkStoreImage(before).rootPos);
    EXPECT_TRUE(store.getAllFiles().empty());
}

TEST_F(AtomicDataStoreTest, NamesSharingSlotsGoDeeperAndDeletionKeepsChildTables) {
    auto [a, b] = namesSharingSlots(0);
    auto [c, d] = namesSharingSlots(1, "m");
    AtomicDataStore store;
    ASSERT_TRUE(store.create(path));
    store.update({{a, bytesOf("A")}, {b, bytesOf("B")}, {c, bytesOf("C")}, {d, bytesOf("D")}}, 1);
    auto image = checkStoreImage(fileBytes());
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.depthOf[a], 1u);
    EXPECT_EQ(image.depthOf[b], 1u);
    // Agreeing at depths 0 and 1: two levels below the root, in one table.
    EXPECT_EQ(image.depthOf[c], 2u);
    EXPECT_EQ(image.depthOf[d], 2u);
    ASSERT_NE(testutil::nameSlot(a, 0), testutil::nameSlot(c, 0));
    uint32_t tables = image.tables;
    EXPECT_EQ(tables, 4u);
    EXPECT_EQ(store.getAllFiles(), image.order);

    store.update({{a, {}}, {c, {}}}, 2);
    image = checkStoreImage(fileBytes());
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.tables, tables);
    EXPECT_EQ(image.depthOf[b], 1u);
    EXPECT_EQ(image.depthOf[d], 2u);
    EXPECT_EQ(readEntry(store, a), "<absent>");
    EXPECT_EQ(readEntry(store, b), "B");
    EXPECT_EQ(readEntry(store, d), "D");

    store.update({{"x", bytesOf("X")}}, 3);
    EXPECT_EQ(store.getAllFiles(), checkStoreImage(fileBytes()).order);
}

TEST_F(AtomicDataStoreTest, ManyEntriesRoundTrip) {
    Files files;
    for (int i = 0; i < 3000; ++i)
        files["chunks/" + std::to_string(i) + ".dat"] = bytesOf(std::string(i % 97 + 1, char('a' + i % 26)));
    files["big"] = std::vector<uint8_t>(1 << 20, 7);
    AtomicDataStore store;
    ASSERT_TRUE(store.create(path));
    store.update(files, 1);
    auto image = checkStoreImage(fileBytes());
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.entries, files);
    EXPECT_EQ(store.getAllFiles().size(), files.size());
    std::vector<uint8_t> big;
    ASSERT_TRUE(store.read("big", big));
    EXPECT_EQ(big, files["big"]);
}

// Names that share a slot with a name written earlier in the same commit
// are compared with it where the commit gathered it, so a first commit still
// reaches the disk in one write per contiguous run.
TEST_F(AtomicDataStoreTest, ACommitGathersItsWritesAcrossNamesThatShareSlots) {
    Files files;
    for (int i = 0; i < 700; ++i) files["chunks/" + std::to_string(i) + ".dat"] = bytesOf(std::to_string(i * i));
    testutil::SimulatedDisk disk;
    AtomicDataStore store(disk.file());
    ASSERT_TRUE(store.create("w"));
    store.update(files, 1);
    auto image = checkStoreImage(disk.current);
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.entries, files);
    ASSERT_GT(image.tables, 100u); // many names went one level deeper
    // Entries, tables and free-region table; the index; the wipe; the magic.
    EXPECT_EQ(disk.operations - disk.syncs, 4u);
    EXPECT_EQ(disk.syncs, 3u);
}

// A failed write stops with the text of the first thing the write carried,
// however many were gathered into it.
TEST_F(AtomicDataStoreTest, AFailedWriteNamesWhatItCarried) {
    struct Case {
        Files files;
        std::string crash;
    } cases[] = {
        {{{"a", bytesOf("hello")}, {"b", bytesOf("world")}},
         "Failed to write a file descriptor header: descPos=0x94, filename=a"},
        {{{"", bytesOf("hello")}},
         formatString("Failed to write a file descriptor payload: descPos=0x94, filename=, size=$+$+", std::hex,
                      compressed("hello").size())},
        {{{"missing", {}}}, "Failed to write a hash table to the world file."},
    };
    for (const Case& c : cases) {
        testutil::SimulatedDisk disk;
        disk.failWrites = true;
        AtomicDataStore store(disk.file());
        ASSERT_TRUE(store.create("w"));
        EXPECT_CRASH(store.update(c.files, 1), c.crash) << c.crash;
    }
}

TEST(AtomicDataStoreGenerations, HasGenerationPassed) {
    struct Case {
        uint64_t finished, asked;
        bool passed;
    } cases[] = {
        {4, 5, false}, {5, 5, true}, {6, 5, true}, {3, ~uint64_t(0), true}, {0, 1, false}, {0, 0, true},
    };
    testutil::SimulatedDisk disk;
    AtomicDataStore store(disk.file());
    ASSERT_TRUE(store.create("w"));
    store.update({}, 0); // makes the file a container; after that empty commits touch nothing
    for (const Case& c : cases) {
        store.update({}, c.finished);
        EXPECT_EQ(store.hasGenerationPassed(c.asked), c.passed) << c.finished << " " << c.asked;
    }
}

TEST_F(AtomicDataStoreTest, ReadSerial) {
    AtomicDataStore store;
    ASSERT_TRUE(store.create(path));
    store.update({{"v", serialize(uint64_t(42), std::string("name"))}}, 1);
    uint64_t number = 0;
    std::string text;
    EXPECT_EQ(store.readSerial("v", number, text), std::optional<uint64_t>(13));
    EXPECT_EQ(number, 42u);
    EXPECT_EQ(text, "name");
    uint64_t a, b;
    EXPECT_EQ(store.readSerial("v", a, b), std::optional<uint64_t>(0)); // claims more than the entry holds
    EXPECT_EQ(store.readSerial("absent", a), std::nullopt);
}

TEST_F(AtomicDataStoreTest, CreateAndOpenErrors) {
    {
        AtomicDataStore store;
        EXPECT_FALSE(store.open(path));
        EXPECT_EQ(store.getError(), "Failed to open the world file.");
    }
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.create(path));
        store.update({{"a", bytesOf("x")}}, 1);
        AtomicDataStore second;
        EXPECT_FALSE(second.create(path));
        EXPECT_EQ(second.getError(), "Failed to create the world file.");
        // The held file cannot be opened a second time.
        EXPECT_FALSE(second.open(path));
    }
    const std::string good = fileBytes();
    auto slot = [&](int index) { return good.substr(4 + 72 * index, 72); };
    auto withSlots = [&](const std::string& s0, const std::string& s1) {
        std::string bytes = good;
        bytes.replace(4, 72, s0);
        bytes.replace(76, 72, s1);
        return bytes;
    };
    auto image = checkStoreImage(good);
    auto slotWith = [&](uint64_t generation, uint64_t freeCount = 2) {
        return testutil::makeIndexSlot(image.rootPos, image.rootSize, image.freeTablePos, freeCount, generation);
    };
    std::string torn = slot(0);
    torn[50] ^= 1;
    std::string zeroFree = good;
    zeroFree.replace(image.freeTablePos, 32, std::string(32, '\0'));
    std::string overlapping = good;
    uint64_t badRegion[2] = {100, 1000}; // reaches into the header
    overlapping.replace(image.freeTablePos, 16, std::string(reinterpret_cast<char*>(badRegion), 16));

    const std::string cutShort = "The world file is cut short: it ends at byte " + std::to_string(good.size()) +
                                 ", before the tables its index leads to.";
    struct Case {
        std::string name, bytes, error;
    } cases[] = {
        {"empty file", "", "This is not a Kelmorvane world."},
        {"wrong magic with valid slots", "\1KLW" + good.substr(4), "This is not a Kelmorvane world."},
        {"magic only", good.substr(0, 4), "Failed to read the index block."},
        {"cut inside slot 1", good.substr(0, 100), "Failed to read the index block."},
        {"both slots wiped", withSlots(wipedSlot, wipedSlot), "Failed to read the index block."},
        {"torn and wiped", withSlots(torn, wipedSlot), "Failed to read the index block."},
        {"generations 9 and 11", withSlots(slotWith(9), slotWith(11)), "Failed to read the index block."},
        {"equal generations", withSlots(slotWith(5), slotWith(5)), "Failed to read the index block."},
        {"no free regions", withSlots(slotWith(0, 0), wipedSlot), "There are no empty regions in this file."},
        {"only empty free regions", zeroFree, "There are no empty regions in this file."},
        // A whole slot that leads past the end: the file lost its end.
        {"free table beyond the end", withSlots(slotWith(0, 1000), wipedSlot), cutShort},
        {"free table count beyond any memory", withSlots(slotWith(0, uint64_t(1) << 61), wipedSlot), cutShort},
        {"root table one byte past the end",
         withSlots(testutil::makeIndexSlot(good.size() - 4, 5, image.freeTablePos, 2, 0), wipedSlot), cutShort},
        {"root table far beyond the end",
         withSlots(testutil::makeIndexSlot(0x7fff0000, 100, image.freeTablePos, 2, 0), wipedSlot), cutShort},
        {"root table of a huge size",
         withSlots(testutil::makeIndexSlot(148, 0xFFFFFFF0, image.freeTablePos, 2, 0), wipedSlot), cutShort},
        {"the last bytes cut", good.substr(0, good.size() - 1),
         "The world file is cut short: it ends at byte " + std::to_string(good.size() - 1) +
             ", before the tables its index leads to."},
        {"free region over the header", overlapping, "Failed to read the free region table."},
        {"temporary root position",
         withSlots(testutil::makeIndexSlot(uint64_t(1) << 63, 10, image.freeTablePos, 2, 0), wipedSlot),
         "Failed to read the index block."},
    };
    for (const Case& c : cases) {
        testutil::writeFile(path, c.bytes);
        AtomicDataStore store;
        EXPECT_FALSE(store.open(path)) << c.name;
        EXPECT_EQ(store.getError(), c.error) << c.name;
        // A failed open leaves the file closed: it can be opened again.
        AtomicDataStore again;
        again.open(path);
        EXPECT_NE(again.getError(), "Failed to open the world file.") << c.name;
    }

    // The file layer's lock failures (a real file is locked when opened).
    testutil::SimulatedDisk disk;
    disk.failLock = true;
    AtomicDataStore created(disk.file());
    EXPECT_FALSE(created.create("w"));
    EXPECT_EQ(created.getError(), "Failed to lock the world file.");
    EXPECT_FALSE(disk.held);
    disk.reboot(good);
    disk.failLock = true;
    AtomicDataStore opened(disk.file());
    EXPECT_FALSE(opened.open("w"));
    EXPECT_EQ(opened.getError(), "The world is open in another program.");
    EXPECT_FALSE(disk.held);
}

// A damaged free-region table that lists stored data, or space far past the
// end of the file, as free: the next commit would write over the entries or
// grow the file to there. Such a file is refused and left as it is.
TEST_F(AtomicDataStoreTest, FreeRegionsOverStoredDataOrBeyondTheFileAreRefused) {
    auto [a, b] = namesSharingSlots(0); // a child table under the root
    {
        Files files{{a, bytesOf("A")}, {b, bytesOf("B")}};
        for (int i = 0; i < 33; ++i) files["entry" + std::to_string(i)] = bytesOf(std::string(40 + i, 'x'));
        AtomicDataStore store;
        ASSERT_TRUE(store.create(path));
        store.update(files, 1);
        // Replaced entries leave free regions between stored ones.
        store.update({{"entry3", bytesOf("three")}, {"entry20", bytesOf("twenty")}}, 2);
    }
    const std::string good = fileBytes();
    const auto image = checkStoreImage(good);
    ASSERT_EQ(image.problem, "");
    ASSERT_EQ(image.entries.size(), 35u);
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path)) << store.getError();
    }

    // The regions of the stored generation, found by what their bytes hold.
    StoreRegion descriptor{0, 0}, childTable{0, 0};
    const StoreRegion rootTable{image.rootPos, image.rootSize};
    const StoreRegion freeTable{image.freeTablePos, image.freeTable.size() * 16};
    for (const StoreRegion& region : image.live) {
        if (good.compare(region.offset, a.size(), a) == 0) descriptor = region;
        else if (region != rootTable && region != freeTable && good.compare(region.offset, 5, "entry") != 0 &&
                 good.compare(region.offset, b.size(), b) != 0)
            childTable = region;
    }
    ASSERT_NE(descriptor.size, 0u);
    ASSERT_NE(childTable.size, 0u);
    std::vector<StoreRegion> free;
    for (const StoreRegion& region : image.freeTable)
        if (region.size != 0) free.push_back(region);
    ASSERT_GE(free.size(), 2u) << "a free region between stored ones, and the last one";
    const StoreRegion last = free.back();
    ASSERT_EQ(last.offset, good.size()) << "the last region starts at the end of the file";

    // The stored table's place and count, holding other regions: size-0
    // entries fill it up and sort first.
    auto withFree = [&](std::vector<StoreRegion> regions) {
        EXPECT_LE(regions.size(), image.freeTable.size());
        regions.resize(image.freeTable.size(), StoreRegion{0, 0});
        std::sort(regions.begin(), regions.end(),
                  [](const StoreRegion& x, const StoreRegion& y) { return x.offset < y.offset; });
        std::string bytes = good;
        bytes.replace(image.freeTablePos, regions.size() * 16,
                      std::string(reinterpret_cast<const char*>(regions.data()), regions.size() * 16));
        return bytes;
    };
    auto plus = [&](StoreRegion extra) {
        std::vector<StoreRegion> regions = free;
        regions.push_back(extra);
        return regions;
    };
    std::vector<StoreRegion> lastFar = free;
    lastFar.back() = {uint64_t(1) << 36, 0 - (uint64_t(1) << 36)};
    std::vector<StoreRegion> pastTheEnd = free;
    pastTheEnd.back() = {last.offset + 100, 0 - (last.offset + 100)};
    pastTheEnd.insert(pastTheEnd.end() - 1, {last.offset, 50});

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"one region from byte 148 to the end of the offsets", withFree({{148, 0 - uint64_t(148)}})},
        {"the last region starting at 2^36", withFree(lastFar)},
        {"a region reaching past the end of the file", withFree(pastTheEnd)},
        {"a region over a descriptor", withFree(plus(descriptor))},
        {"a region over the last byte of a descriptor", withFree(plus({descriptor.offset + descriptor.size - 1, 1}))},
        {"a region over the root table", withFree(plus(rootTable))},
        {"a region over a child table", withFree(plus({childTable.offset + 1, 1}))},
        {"a region over the free-region table", withFree(plus({freeTable.offset + 16, 16}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::writeFile(path, c.bytes);
        {
            AtomicDataStore store;
            EXPECT_FALSE(store.open(path));
            EXPECT_EQ(store.getError(), "Failed to read the free region table.");
        }
        EXPECT_EQ(fileBytes(), c.bytes);
    }

    // Regions that end where stored data begins, or begin where it ends, are
    // sound.
    testutil::writeFile(path, good);
    AtomicDataStore store;
    ASSERT_TRUE(store.open(path)) << store.getError();
    store.update({{"late", bytesOf("L")}}, 3);
    auto after = checkStoreImage(fileBytes());
    ASSERT_EQ(after.problem, "");
    EXPECT_EQ(after.entries.size(), 36u);
}

TEST_F(AtomicDataStoreTest, ChoosesTheNewerValidSlot) {
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.create(path));
        store.update({{"a", bytesOf("x")}}, 1);
    }
    const std::string good = fileBytes();
    auto image = checkStoreImage(good);
    auto slotWith = [&](uint64_t generation) {
        return testutil::makeIndexSlot(image.rootPos, image.rootSize, image.freeTablePos, 2, generation);
    };
    std::string torn = slotWith(3).substr(0, 30) + wipedSlot.substr(30);
    const uint64_t last = ~uint64_t(0);
    struct Case {
        std::string s0, s1;
        uint64_t nextGeneration; // the generation the next commit writes
        int nextSlot;
    } cases[] = {
        {slotWith(6), slotWith(7), 8, 0}, {slotWith(7), slotWith(6), 8, 1},
        {slotWith(last), slotWith(0), 1, 0}, {slotWith(0), slotWith(last), 1, 1},
        {slotWith(3), wipedSlot, 4, 1}, {wipedSlot, slotWith(3), 4, 0},
        {slotWith(3), torn, 4, 1},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        bytes.replace(4, 72, c.s0);
        bytes.replace(76, 72, c.s1);
        testutil::writeFile(path, bytes);
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path)) << store.getError();
        EXPECT_EQ(readEntry(store, "a"), "x");
        store.update({{"b", bytesOf("y")}}, 1);
        auto after = checkStoreImage(fileBytes());
        ASSERT_EQ(after.problem, "");
        EXPECT_EQ(after.generation, c.nextGeneration);
        EXPECT_EQ(after.slot, c.nextSlot);
        EXPECT_EQ(fileBytes().substr(4 + 72 * (1 - c.nextSlot), 72), wipedSlot);
    }
}

TEST_F(AtomicDataStoreTest, RefusesNamesThatCannotBePlaced) {
    auto colliding = collidingNames(5);
    ASSERT_EQ(colliding.size(), 32u);
    for (uint32_t depth = 0; depth < 40; ++depth)
        ASSERT_EQ(testutil::nameSlot(colliding[0], depth), testutil::nameSlot(colliding[31], depth));

    AtomicDataStore store;
    ASSERT_TRUE(store.create(path));
    EXPECT_TRUE(store.update({{colliding[0], bytesOf("first")}}, 1).empty());
    // A second colliding name is refused; the rest of the commit goes in.
    auto refused = store.update({{colliding[1], bytesOf("second")}, {"other", bytesOf("o")}}, 2);
    EXPECT_EQ(refused, std::vector<std::string>{colliding[1]});
    EXPECT_EQ(store.getLastFinishedGeneration(), 2u);

    // Many at once, with a long name and a deletion of one: all but the
    // first stored are refused, nothing loops and the file stays sound.
    Files files;
    for (auto& name : colliding) files[name] = bytesOf("again " + name);
    files[std::string(65536, 'x')] = bytesOf("too long");
    files[std::string(70000, 'y')] = {}; // deleting an impossible name is no failure
    refused = store.update(files, 3);
    EXPECT_EQ(refused.size(), 32u);
    EXPECT_EQ(std::count(refused.begin(), refused.end(), colliding[0]), 0);

    auto image = checkStoreImage(fileBytes());
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.entries.size(), 2u);
    EXPECT_LE(image.tables, 1u + AtomicDataStore::MaxTableDepth);
    EXPECT_EQ(readEntry(store, colliding[0]), "again " + colliding[0]);
    EXPECT_EQ(readEntry(store, colliding[1]), "<absent>");
    EXPECT_EQ(readEntry(store, "other"), "o");

    // Replacing and deleting the stored one still work.
    store.update({{colliding[0], {}}}, 4);
    EXPECT_TRUE(store.update({{colliding[5], bytesOf("now it fits")}}, 5).empty());
    EXPECT_EQ(readEntry(store, colliding[5]), "now it fits");
    EXPECT_EQ(checkStoreImage(fileBytes()).problem, "");
}

TEST_F(AtomicDataStoreTest, UnknownSlotTypesAreAbsentForReaders) {
    CraftedFile f;
    uint32_t descSize;
    uint64_t desc = f.appendDescriptor("a", "contents", descSize);
    uint32_t rootSize;
    std::string bogus = CraftedFile::slot(7, 1, descSize, desc);
    uint64_t root = f.appendTable({{testutil::nameSlot("a", 0), CraftedFile::slot(2, 1, descSize, desc)},
                                   {testutil::nameSlot("zz", 0), bogus}},
                                  rootSize);
    f.finish(root, rootSize);
    testutil::writeFile(path, f.bytes);
    AtomicDataStore store;
    ASSERT_TRUE(store.open(path)) << store.getError();
    EXPECT_EQ(readEntry(store, "a"), "contents");
    EXPECT_EQ(readEntry(store, "zz"), "<absent>");
    EXPECT_EQ(store.getAllFiles(), std::vector<std::string>{"a"});
    EXPECT_CRASH(store.update({{"zz", bytesOf("z")}}, 1), "Unexpected hash table entry type.");
}

// Damage inside an open store stops the program with its message, never
// with undefined behaviour or an endless loop.
TEST_F(AtomicDataStoreTest, DamageIsAFatalStop) {
    using Build = std::function<void(CraftedFile&, uint64_t& root, uint32_t& rootSize)>;
    auto rootWith = [](std::map<uint32_t, std::string> slots, size_t raw = 8192) -> Build {
        return [=](CraftedFile& f, uint64_t& root, uint32_t& size) { root = f.appendTable(slots, size, raw); };
    };
    const uint32_t s = testutil::nameSlot("a", 0);
    struct Case {
        std::string name;
        Build build;
        std::string readCrash, listCrash, updateCrash;
    } cases[] = {
        {"table of the wrong size", rootWith({}, 4096), "An uncompressed hash table is the wrong size.",
         "An uncompressed hash table is the wrong size.", "An uncompressed hash table is the wrong size."},
        {"table that inflates past its size", rootWith({}, 9000), "An uncompressed hash table is the wrong size.",
         "An uncompressed hash table is the wrong size.", "An uncompressed hash table is the wrong size."},
        {"corrupt table stream",
         [](CraftedFile& f, uint64_t& root, uint32_t& size) {
             root = f.append(std::string(40, '\x55'));
             size = 40;
         },
         "Failed to uncompress a hash table.", "Failed to uncompress a hash table.",
         "Failed to uncompress a hash table."},
        {"descriptor name beyond the end", rootWith({{s, CraftedFile::slot(2, 1, 10, 0x100000)}}),
         "Failed to read a file name.", "Failed to read the world file.", "Failed to read the world file."},
        {"descriptor data beyond the end",
         [&](CraftedFile& f, uint64_t& root, uint32_t& size) {
             uint64_t at = f.append("a");
             root = f.appendTable({{s, CraftedFile::slot(2, 1, 0x7FFFFFFF, at)}}, size);
         },
         "Failed to read file data.", "", ""},
        {"corrupt entry stream",
         [&](CraftedFile& f, uint64_t& root, uint32_t& size) {
             uint64_t at = f.append("a" + std::string(20, '\x33'));
             root = f.appendTable({{s, CraftedFile::slot(2, 1, 20, at)}}, size);
         },
         "Failed to uncompress file data.", "", ""},
        {"child table beyond the end", rootWith({{s, CraftedFile::slot(1, 0, 50, 0x123456789)}}),
         "Failed to read a hash table: hashTablePos=0x123456789", "Failed to read a hash table.",
         "Failed to read a hash table, pos=0x123456789"},
        {"child with a temporary position", rootWith({{s, CraftedFile::slot(1, 0, 50, uint64_t(1) << 63)}}),
         "Failed to read a hash table: hashTablePos=0x8000000000000000", "Failed to read a hash table.",
         "Failed to read a hash table, pos=0x8000000000000000"},
        {"a table that is its own child",
         [&](CraftedFile& f, uint64_t& root, uint32_t& size) {
             // Stored sizes may exceed the stream: bytes after it are ignored.
             root = f.bytes.size();
             std::map<uint32_t, std::string> all;
             for (uint32_t i = 0; i < 512; ++i) all[i] = CraftedFile::slot(1, 0, 100, root);
             f.appendTable(all, size);
             ASSERT_LT(size, 100u);
             size = 100;
             f.append(std::string(100, '\0'));
         },
         "A hash table is nested too deeply.", "Failed to read a hash table.", "A hash table is nested too deeply."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CraftedFile f;
        uint64_t root = 0;
        uint32_t rootSize = 0;
        c.build(f, root, rootSize);
        f.finish(root, rootSize);
        testutil::writeFile(path, f.bytes);
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path)) << store.getError();
        std::vector<uint8_t> out;
        EXPECT_CRASH(store.read("a", out), c.readCrash);
        if (!c.listCrash.empty()) {
            EXPECT_CRASH(store.getAllFiles(), c.listCrash);
        }
        if (!c.updateCrash.empty()) {
            EXPECT_CRASH(store.update({{"a", bytesOf("new")}}, 1), c.updateCrash);
        }
    }
}

// An entry whose own stored bytes do not read is told as damaged by
// readEntry, with the reason read() stops with, while the other entries
// read on; read() still stops.
TEST_F(AtomicDataStoreTest, ReadEntryTellsADamagedEntryInsteadOfStopping) {
    const struct {
        const char* what;
        uint32_t storedSize;
        std::string bytes;
        const char* damage;
    } cases[] = {
        {"corrupt entry stream", 20, "a" + std::string(20, '\x33'), "Failed to uncompress file data."},
        {"data beyond the end", 0x7FFFFFFF, "a", "Failed to read file data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedFile f;
        uint32_t goodSize;
        uint64_t good = f.appendDescriptor("b", "intact", goodSize);
        uint64_t damaged = f.append(c.bytes);
        uint32_t rootSize;
        uint64_t root = f.appendTable({{testutil::nameSlot("a", 0), CraftedFile::slot(2, 1, c.storedSize, damaged)},
                                       {testutil::nameSlot("b", 0), CraftedFile::slot(2, 1, goodSize, good)}},
                                      rootSize);
        f.finish(root, rootSize);
        testutil::writeFile(path, f.bytes);
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path)) << store.getError();
        std::vector<uint8_t> bytes{'x'};
        const char* damage = nullptr;
        EXPECT_EQ(store.readEntry("a", bytes, damage), AtomicDataStore::Entry::Damaged);
        EXPECT_STREQ(damage, c.damage);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(store.readEntry("b", bytes, damage), AtomicDataStore::Entry::Found);
        EXPECT_EQ(damage, nullptr);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "intact");
        EXPECT_EQ(store.readEntry("c", bytes, damage), AtomicDataStore::Entry::Absent);
        EXPECT_CRASH(store.read("a", bytes), c.damage);
    }
}

// A two-byte name other than `name` whose root slot is (or, with `same`
// false, is not) that of `name`.
std::string twoByteName(const std::string& name, bool same) {
    for (int a = 'a'; a <= 'z'; ++a)
        for (int b = 0; b < 256; ++b) {
            std::string other{static_cast<char>(a), static_cast<char>(b)};
            if (other != name && (testutil::nameSlot(other, 0) == testutil::nameSlot(name, 0)) == same) return other;
        }
    return "";
}

// The listing walks the tables as getAllFiles does and names the stored
// names that do not lead to where they lie: a byte of the name changed. A
// read of the name in whose place such a one lies answers Misnamed, and one
// whose place holds another name that does lead there answers Absent.
TEST_F(AtomicDataStoreTest, TheListingNamesTheNamesStoredWhereTheyDoNotLead) {
    const std::string sharing = twoByteName("ab", true), strayed = twoByteName("cd", false);
    ASSERT_EQ(sharing.size(), 2u);
    const uint32_t ab = testutil::nameSlot("ab", 0), cd = testutil::nameSlot("cd", 0), b = testutil::nameSlot("b", 0);
    ASSERT_TRUE(ab != cd && ab != b && cd != b);
    CraftedFile f;
    uint32_t sharingSize, strayedSize, goodSize;
    uint64_t sharingAt = f.appendDescriptor(sharing, "its own", sharingSize);
    uint64_t strayedAt = f.appendDescriptor(strayed, "of cd", strayedSize);
    uint64_t goodAt = f.appendDescriptor("b", "intact", goodSize);
    uint32_t rootSize;
    uint64_t root = f.appendTable({{ab, CraftedFile::slot(2, 2, sharingSize, sharingAt)},
                                   {cd, CraftedFile::slot(2, 2, strayedSize, strayedAt)},
                                   {b, CraftedFile::slot(2, 1, goodSize, goodAt)}},
                                  rootSize);
    f.finish(root, rootSize);
    testutil::writeFile(path, f.bytes);
    AtomicDataStore store;
    ASSERT_TRUE(store.open(path)) << store.getError();

    AtomicDataStore::Listing listing = store.listEntries();
    EXPECT_EQ(listing.damage, "");
    EXPECT_EQ(listing.names, store.getAllFiles());
    EXPECT_EQ(listing.names.size(), 3u);
    EXPECT_EQ(listing.misplaced, std::vector<std::string>{strayed});
    std::vector<uint8_t> bytes{'x'};
    const char* damage = "unset";
    EXPECT_EQ(store.readEntry("cd", bytes, damage), AtomicDataStore::Entry::Misnamed);
    EXPECT_EQ(damage, nullptr);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(store.read("cd", bytes));
    EXPECT_EQ(store.readEntry("ab", bytes, damage), AtomicDataStore::Entry::Absent);
    EXPECT_EQ(readEntry(store, sharing), "its own");
    EXPECT_EQ(readEntry(store, "b"), "intact");
}

// Where getAllFiles stops at damage, the listing tells the table or name
// that does not read, by its position, with the names walked before it.
TEST_F(AtomicDataStoreTest, TheListingTellsWhatDoesNotReadInsteadOfStopping) {
    // The damage lies in the root's last slot, after "b".
    const uint32_t last = AtomicDataStore::TableSlots - 1;
    ASSERT_NE(testutil::nameSlot("b", 0), last);
    struct Damage {
        std::string slot, text;
    };
    struct Case {
        const char* what;
        std::function<Damage(CraftedFile&)> append;
    } cases[] = {
        {"a child that does not inflate",
         [](CraftedFile& f) -> Damage {
             uint64_t at = f.append(std::string(40, '\x55'));
             return {CraftedFile::slot(1, 0, 40, at),
                     formatString("hash table at 0x$+$+ does not uncompress", std::hex, at)};
         }},
        {"a child of the wrong size",
         [](CraftedFile& f) -> Damage {
             uint32_t size;
             uint64_t at = f.appendTable({}, size, 4096);
             return {CraftedFile::slot(1, 0, size, at),
                     formatString("hash table at 0x$+$+ uncompresses to the wrong size", std::hex, at)};
         }},
        {"a child beyond the end",
         [](CraftedFile&) -> Damage {
             return {CraftedFile::slot(1, 0, 50, 0x123456789), "hash table at 0x123456789 lies outside the file"};
         }},
        {"a name beyond the end",
         [](CraftedFile&) -> Damage {
             return {CraftedFile::slot(2, 1, 10, 0x100000), "name of the entry at 0x100000 lies outside the file"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedFile f;
        uint32_t goodSize;
        uint64_t good = f.appendDescriptor("b", "first", goodSize);
        const Damage damage = c.append(f);
        uint32_t rootSize;
        uint64_t root = f.appendTable(
            {{testutil::nameSlot("b", 0), CraftedFile::slot(2, 1, goodSize, good)}, {last, damage.slot}}, rootSize);
        f.finish(root, rootSize);
        testutil::writeFile(path, f.bytes);
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path)) << store.getError();
        AtomicDataStore::Listing listing = store.listEntries();
        EXPECT_EQ(listing.damage, damage.text);
        EXPECT_EQ(listing.names, std::vector<std::string>{"b"});
    }
}

// Tables shared by many slots: a walk that followed every slot would visit
// 512^31 tables; each table is read once and a repeat is damage.
TEST_F(AtomicDataStoreTest, SharedTablesDoNotMultiplyTheWalk) {
    CraftedFile f;
    uint32_t leafSize;
    uint64_t leaf = f.appendTable({}, leafSize);
    std::map<uint32_t, std::string> all;
    for (uint32_t i = 0; i < 512; ++i) all[i] = CraftedFile::slot(1, 0, leafSize, leaf);
    uint32_t rootSize;
    uint64_t root = f.appendTable(all, rootSize);
    f.finish(root, rootSize);
    testutil::writeFile(path, f.bytes);
    AtomicDataStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_CRASH(store.getAllFiles(), "Failed to read a hash table.");
}

// A commit that rewrites a table which a second slot also leads to would
// leave that slot pointing at released space: it stops before anything is
// made current.
TEST_F(AtomicDataStoreTest, ACommitOverASharedTableStops) {
    const uint32_t s = testutil::nameSlot("a", 0);
    const uint32_t other = (s + 1) % AtomicDataStore::TableSlots;
    struct Case {
        std::string name;
        std::function<void(CraftedFile&, uint64_t& root, uint32_t& rootSize, uint64_t& shared)> build;
    } cases[] = {
        {"two root slots lead to one child table",
         [&](CraftedFile& f, uint64_t& root, uint32_t& rootSize, uint64_t& shared) {
             uint32_t descSize, childSize;
             uint64_t desc = f.appendDescriptor("b", "old b", descSize);
             shared = f.appendTable({{7, CraftedFile::slot(2, 1, descSize, desc)}}, childSize);
             root = f.appendTable({{s, CraftedFile::slot(1, 0, childSize, shared)},
                                   {other, CraftedFile::slot(1, 0, childSize, shared)}},
                                  rootSize);
         }},
        {"a root slot leads back to the root",
         [&](CraftedFile& f, uint64_t& root, uint32_t& rootSize, uint64_t& shared) {
             // Stored sizes may exceed the stream: bytes after it are ignored.
             root = shared = f.bytes.size();
             f.appendTable({{other, CraftedFile::slot(1, 0, 100, root)}}, rootSize);
             ASSERT_LT(rootSize, 100u);
             rootSize = 100;
             f.append(std::string(100, '\0'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CraftedFile f;
        uint64_t root = 0, shared = 0;
        uint32_t rootSize = 0;
        c.build(f, root, rootSize, shared);
        f.finish(root, rootSize);
        testutil::writeFile(path, f.bytes);
        {
            AtomicDataStore store;
            ASSERT_TRUE(store.open(path)) << store.getError();
            EXPECT_CRASH(store.update({{"a", bytesOf("new")}}, 1),
                         formatString("A hash table is shared by two slots: pos=0x$+$+", std::hex, shared));
        }
        // The stopped commit changed nothing that the file's index reaches.
        EXPECT_EQ(fileBytes().substr(0, f.bytes.size()), f.bytes);
    }
}

// A slot may hold the descriptor of another name of the same length: the
// sought name is then absent, whatever that descriptor's data holds.
TEST_F(AtomicDataStoreTest, AnotherNamesDescriptorMeansAbsent) {
    const uint32_t s = testutil::nameSlot("a", 0);
    struct Case {
        std::string name;
        std::function<std::string(CraftedFile&)> slot;
    } cases[] = {
        {"its data beyond the end of the file",
         [](CraftedFile& f) { return CraftedFile::slot(2, 1, 0x7FFFFFFF, f.append("b")); }},
        {"its data of size 0", [](CraftedFile& f) { return CraftedFile::slot(2, 1, 0, f.append("b")); }},
        {"its data not a zlib stream",
         [](CraftedFile& f) { return CraftedFile::slot(2, 1, 20, f.append("b" + std::string(20, '\x33'))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CraftedFile f;
        std::string slot = c.slot(f);
        uint32_t rootSize;
        uint64_t root = f.appendTable({{s, slot}}, rootSize);
        f.finish(root, rootSize);
        testutil::writeFile(path, f.bytes);
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path)) << store.getError();
        EXPECT_EQ(readEntry(store, "a"), "<absent>");
        EXPECT_EQ(readEntry(store, "b"), "<absent>"); // its own slot is elsewhere
    }
}

// Contents of 4 GiB or more could be stored but never read back (no stored
// entry may inflate that far): a commit refuses them, as it refuses names
// that do not fit a slot. (Contents that large are not built here: making
// 4 GiB of memory costs a minute on a shared machine.)
TEST(AtomicDataStoreLimits, EntriesThatCannotBeStoredOrReadBack) {
    const uint64_t fourGiB = uint64_t(1) << 32;
    struct Case {
        uint64_t nameSize, contentsSize;
        const char* refusal;
    } cases[] = {
        {1, fourGiB - 1, nullptr},
        {1, fourGiB, "its contents are 4 GiB or more."},
        {1, UINT64_MAX, "its contents are 4 GiB or more."},
        {65535, 0, nullptr},
        {65536, 1, "its name is 65536 bytes or longer."},
    };
    for (const Case& c : cases) {
        const char* refusal = AtomicDataStore::refusalOf(c.nameSize, c.contentsSize);
        EXPECT_EQ(std::string(refusal ? refusal : "<stored>"), std::string(c.refusal ? c.refusal : "<stored>"))
            << c.nameSize << " " << c.contentsSize;
    }
    EXPECT_LT(AtomicDataStore::maxInflatedSize(UINT32_MAX), fourGiB);
}

} // namespace atomic_data_store_test

// Kept to this file: others may be compiled after it in the same unit.
#undef EXPECT_CRASH
