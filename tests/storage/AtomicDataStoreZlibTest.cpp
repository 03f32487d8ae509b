// World files whose streams zlib wrote open and take commits, and world files
// the store writes read back through zlib: the container's streams are plain
// zlib streams whichever library made them.
#include "storage/AtomicDataStore.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <map>

#include "core/Compression.h"
#include "support/StoreCheck.h"
#include "support/TestUtil.h"

namespace atomic_data_store_zlib_test {

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>;

Bytes zlibDeflate(const void* data, size_t size) {
    Bytes out(compressBound(size));
    uLongf length = out.size();
    EXPECT_EQ(compress2(out.data(), &length, static_cast<const Bytef*>(data), size, 9), Z_OK);
    out.resize(length);
    return out;
}

bool zlibInflate(std::span<const uint8_t> stream, Bytes& out, size_t maxSize) {
    // Large enough for every stream of these tests; uncompress reports
    // Z_BUF_ERROR for a larger one.
    out.resize(std::min<size_t>(maxSize, 8 << 20));
    uLongf length = out.size();
    if (uncompress(out.data(), &length, stream.data(), stream.size()) != Z_OK) return false;
    out.resize(length);
    return true;
}

// A container written from scratch with zlib's compress2 at level 9: the
// entries, a table per level where names share slots, the root table, a
// free-region table holding the tail of the offset space, and slot 0.
class ZlibStoreWriter {
public:
    void write(const std::string& path, const Files& files) {
        data.assign(4 + 72, '\0');
        data.replace(1, 3, "KLW");
        data.append(72, '\xFF');
        auto [rootPos, rootSize] = table(files, 0);
        uint64_t freePos = data.size();
        AtomicDataStore::Region tail{freePos + 16, 0 - (freePos + 16)};
        data.append(reinterpret_cast<const char*>(&tail), sizeof tail);
        data.replace(4, 72, testutil::makeIndexSlot(rootPos, rootSize, freePos, 1, 0));
        testutil::writeFile(path, data);
    }

    // The stored bytes of the root table.
    Bytes rootStream;

private:
    std::pair<uint64_t, uint32_t> table(const Files& files, uint32_t depth) {
        std::map<uint32_t, Files> bySlot;
        for (const auto& [name, contents] : files) bySlot[testutil::nameSlot(name, depth)].emplace(name, contents);
        AtomicDataStore::HashTable table{};
        for (const auto& [slot, group] : bySlot) {
            if (group.size() > 1) {
                auto [pos, size] = this->table(group, depth + 1);
                table.entries[slot] = {AtomicDataStore::SlotChildTable, 0, 0, size, pos};
                continue;
            }
            const auto& [name, contents] = *group.begin();
            Bytes stream = zlibDeflate(contents.data(), contents.size());
            uint64_t pos = append(Bytes(name.begin(), name.end()));
            append(stream);
            table.entries[slot] = {AtomicDataStore::SlotDescriptor, 0, static_cast<uint16_t>(name.size()),
                                   static_cast<uint32_t>(stream.size()), pos};
        }
        Bytes stream = zlibDeflate(&table, sizeof table);
        if (depth == 0) rootStream = stream;
        return {append(stream), static_cast<uint32_t>(stream.size())};
    }

    uint64_t append(const Bytes& bytes) {
        uint64_t pos = data.size();
        data.append(bytes.begin(), bytes.end());
        return pos;
    }

    std::string data;
};

// Bytes that compress a little: a fixed pseudo-random walk over few values.
Bytes pattern(size_t size, uint32_t seed) {
    Bytes out(size);
    for (auto& byte : out) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>('a' + (seed >> 16) % 8);
    }
    return out;
}

// Entries of every shape the tests need: names that share their slot at
// depths 0 and 1 (two levels of child tables), names with folders, a one-byte
// entry, and one that inflates to far more than four times its stream.
Files sampleFiles() {
    Files files = {{"windex.dat", pattern(40, 1)},
                   {"players/alice.dat", pattern(3000, 2)},
                   {"wgrid/lvl0/x0/y0/z0/blocks.dat", pattern(9000, 3)},
                   {"one", {0x5a}},
                   {"zeros.dat", Bytes(1 << 20, 0)}};
    // Two names that agree down to depth 1.
    std::map<std::pair<uint32_t, uint32_t>, std::string> seen;
    for (int i = 0;; ++i) {
        std::string name = "mach_" + std::to_string(i) + ".dat";
        auto [it, added] = seen.emplace(std::pair(testutil::nameSlot(name, 0), testutil::nameSlot(name, 1)), name);
        if (!added) {
            files[it->second] = pattern(500, 4);
            files[name] = pattern(600, 5);
            break;
        }
    }
    return files;
}

Files readAll(AtomicDataStore& store) {
    Files files;
    for (const std::string& name : store.getAllFiles()) EXPECT_TRUE(store.read(name, files[name])) << name;
    return files;
}

class AtomicDataStoreZlibTest : public ::testing::Test {
protected:
    testutil::TempDir dir;
    std::string path = dir.file("world.kelmorvane");
};

TEST_F(AtomicDataStoreZlibTest, AFileWrittenWithZlibOpensReadsAndTakesCommits) {
    Files files = sampleFiles();
    ZlibStoreWriter writer;
    writer.write(path, files);
    ASSERT_TRUE(testutil::checkStoreImage(testutil::readFile(path), zlibInflate).problem.empty());
    // The tables really are zlib's and not what the store would write.
    Bytes inflatedRoot, ourRoot;
    ASSERT_TRUE(zlibInflate(writer.rootStream, inflatedRoot, AtomicDataStore::TableBytes));
    compressBytes(inflatedRoot, ourRoot, 9);
    EXPECT_NE(ourRoot, writer.rootStream);

    {
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path)) << store.getError();
        EXPECT_EQ(readAll(store), files);
        // A replaced, a deleted and a new entry, the new one beside a
        // zlib-written name in its child table.
        auto deeper = files.begin();
        while (deeper->first.rfind("mach_", 0) != 0) ++deeper;
        std::string neighbour;
        for (int i = 0; neighbour.empty(); ++i) {
            std::string name = "new" + std::to_string(i);
            if (testutil::nameSlot(name, 0) == testutil::nameSlot(deeper->first, 0) && !files.count(name))
                neighbour = name;
        }
        Files commit = {{"players/alice.dat", pattern(3500, 6)}, {"one", {}}, {neighbour, pattern(700, 7)}};
        store.update(commit, 1);
        files["players/alice.dat"] = commit["players/alice.dat"];
        files.erase("one");
        files[neighbour] = commit[neighbour];
        EXPECT_EQ(readAll(store), files);
    }
    AtomicDataStore reopened;
    ASSERT_TRUE(reopened.open(path)) << reopened.getError();
    EXPECT_EQ(readAll(reopened), files);
    // Both libraries read the mixed file: the zlib streams still in it and
    // the store's new ones.
    testutil::StoreImage image = testutil::checkStoreImage(testutil::readFile(path), zlibInflate);
    EXPECT_EQ(image.problem, "");
    EXPECT_EQ(image.entries, files);
    EXPECT_EQ(testutil::checkStoreImage(testutil::readFile(path)).entries, files);
}

TEST_F(AtomicDataStoreZlibTest, AFileTheStoreWroteReadsWithZlib) {
    Files files = sampleFiles();
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.create(path)) << store.getError();
        Files first = files;
        first.erase("players/alice.dat");
        store.update(first, 1);
        store.update({{"players/alice.dat", files["players/alice.dat"]}, {"windex.dat", pattern(50, 8)}}, 2);
        files["windex.dat"] = pattern(50, 8);
    }
    std::string bytes = testutil::readFile(path);
    testutil::StoreImage image = testutil::checkStoreImage(bytes, zlibInflate);
    EXPECT_EQ(image.problem, "");
    EXPECT_EQ(image.entries, files);
    EXPECT_GE(image.tables, 3u); // the root and two levels of child tables
    // The store's streams are not the ones zlib would write.
    Bytes stored(bytes.begin() + static_cast<std::ptrdiff_t>(image.rootPos),
                 bytes.begin() + static_cast<std::ptrdiff_t>(image.rootPos + image.rootSize));
    Bytes table;
    ASSERT_TRUE(zlibInflate(stored, table, AtomicDataStore::TableBytes));
    EXPECT_NE(zlibDeflate(table.data(), table.size()), stored);
}

} // namespace atomic_data_store_zlib_test
