/*
 * Checks how a world's windex.dat header is written, read and refused. The tests build header
 * bytes with makeHeader, pass them to deserialize and compare the getters, the bytes written back,
 * the error text or the printed tree. A read returns the number of bytes used, or 0 with an error
 * text. A strict read wants this build's version, while a lenient one takes the leading fields of
 * another version. The world type's settings are decoded when loaded and not when read, so a
 * header with bad settings still reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "blocks/AirBlock.h"
#include "blocks/BlockRegistry.h"
#include "storage/WorldIndex.h"
#include "support/WorldFixtures.h"

namespace {

using testutil::HeaderFields;
using testutil::makeHeader;

// gtest makes a new fixture for each test, so plainType is set up and torn down around each one. A
// strict read refuses a header whose world type is not registered.
class WorldIndexTest : public ::testing::Test {
protected:
    testutil::ScopedPlainWorldType plainType;

    static size_t read(WorldIndex& index, const std::vector<uint8_t>& bytes, std::string& error, bool lenient) {
        return index.deserialize(bytes.data(), bytes.size(), error, lenient);
    }
    static std::vector<uint8_t> bytesOf(const WorldIndex& index) {
        std::vector<uint8_t> bytes;
        index.serialize(bytes);
        return bytes;
    }
    static std::string printed(const WorldIndex& index) {
        std::ostringstream out;
        index.printData(TreeWriter(out));
        return out.str();
    }
};

TEST_F(WorldIndexTest, WritesTheHeaderLayoutAndReadsItBack) {
    HeaderFields fields;
    fields.id = testutil::idOfBytes(0xA0);
    // Bit 0 is the cheats flag. The higher bits have no getter here but must survive the round
    // trip.
    fields.flags = 0x01020301;
    fields.avatar = 7;
    fields.blockTable = {"main:air", "main:stone", "main:dirt"};
    std::vector<uint8_t> expected = makeHeader(fields);
    // The 29 are 5 magic, 3 version, 16 id, 4 flags and 1 avatar byte. Then come the type id with
    // its end byte, 4 + 4 for the settings, the 4-byte block count and three names with an end
    // byte each: 82 in all.
    ASSERT_EQ(expected.size(), 29u + 11 + 8 + 4 + 9 + 11 + 10);

    WorldIndex index;
    std::string error;
    EXPECT_EQ(read(index, expected, error, false), expected.size());
    EXPECT_EQ(error, "");
    EXPECT_EQ(index.getID(), fields.id);
    EXPECT_TRUE(index.areCheatsEnabled());
    EXPECT_EQ(static_cast<int>(index.getAvatar()), 7);
    EXPECT_EQ(index.getGameVersion(), Version::ofThisBuild);
    EXPECT_EQ(index.getBlockTable(), fields.blockTable);
    EXPECT_EQ(index.getWorldTypeLabel(), "Plain Test World");
    EXPECT_EQ(bytesOf(index), expected);

    // As a record value: written whole, read strictly; trailing bytes are left alone.
    std::vector<uint8_t> record = serialize(index, uint8_t{0x5A});
    EXPECT_EQ(record.size(), expected.size() + 1);
    WorldIndex again;
    uint8_t trailer = 0;
    EXPECT_EQ(deserialize(record.data(), record.size(), again, trailer), record.size());
    EXPECT_EQ(trailer, 0x5A);
    EXPECT_EQ(bytesOf(again), expected);
}

TEST_F(WorldIndexTest, NewHeadersAndTheCheatsFlag) {
    WorldIndex first = WorldIndex::create(true, WorldAvatar{3});
    WorldIndex second = WorldIndex::create(false, WorldAvatar{3});
    EXPECT_NE(first.getID(), second.getID());
    EXPECT_TRUE(first.areCheatsEnabled());
    EXPECT_FALSE(second.areCheatsEnabled());

    first.setSettings(testutil::plainTypeID, testutil::PlainSettings(9));
    std::vector<uint8_t> bytes = bytesOf(first);
    HeaderFields fields;
    fields.id = first.getID();
    fields.flags = 1;
    fields.avatar = 3;
    // PlainSettings(9) is stored as a little-endian 4-byte integer. The block table is empty
    // because create() leaves it for syncBlockTable to fill.
    fields.settings = {9, 0, 0, 0};
    fields.blockTable = {};
    EXPECT_EQ(bytes, makeHeader(fields));

    // enableCheats sets bit 0 and keeps the bits it does not own.
    fields.flags = 6;
    // 6 is binary 110, cheats off with two other bits set, so enabling must give 111, which is 7.
    WorldIndex six;
    std::string error;
    ASSERT_NE(read(six, makeHeader(fields), error, false), 0u) << error;
    EXPECT_FALSE(six.areCheatsEnabled());
    six.enableCheats();
    fields.flags = 7;
    EXPECT_EQ(bytesOf(six), makeHeader(fields));

    // The header read into six carried first's id, so the two differ only if a new id was really
    // made.
    six.generateNewID();
    EXPECT_NE(six.getID(), first.getID());
}

TEST_F(WorldIndexTest, RefusedHeadersAndTheirErrorTexts) {
    HeaderFields sound;
    std::vector<uint8_t> full = makeHeader(sound);
    HeaderFields old = sound;
    old.version = Version{0, 0, 30};
    HeaderFields unknownType = sound;
    unknownType.typeID = "test:missing";
    std::vector<uint8_t> wrongMagic = full;
    wrongMagic[2] = 'X';
    std::vector<uint8_t> hugeTable = full;
    // 20 bytes follow the 4-byte count, and a low byte of 0xFF claims at least 255 names, which
    // cannot fit in them.
    hugeTable[hugeTable.size() - 24] = 0xFF; // block count low byte: more names than bytes

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // The cuts follow the layout: bytes 0 to 7 are magic and version, 8 to 23 the id, 24 to 27 the
    // flags and 28 the avatar. Fewer than eight bytes count as no world at all; a longer piece
    // with the right magic counts as a corrupted one.
    std::vector<Case> cases = {
        {"empty", {}, "This is not a Kelmorvane world."},
        {"seven bytes", {full.begin(), full.begin() + 7}, "This is not a Kelmorvane world."},
        {"wrong magic", wrongMagic, "This is not a Kelmorvane world."},
        {"ends inside the id", {full.begin(), full.begin() + 23}, "The windex.dat file is corrupted."},
        {"ends inside the flags", {full.begin(), full.begin() + 27}, "The windex.dat file is corrupted."},
        {"ends after the avatar", {full.begin(), full.begin() + 29}, "The windex.dat file is corrupted."},
        {"type id without its end", {full.begin(), full.begin() + 33}, "The windex.dat file is corrupted."},
        {"ends inside the block table", {full.begin(), full.end() - 1}, "The windex.dat file is corrupted."},
        {"block count beyond the data", hugeTable, "The windex.dat file is corrupted."},
        {"unregistered type", makeHeader(unknownType), "Invalid world type: test:missing"},
        {"older version", makeHeader(old), "This world is for version 0.0.30 (you have 0.0.35)"},
    };
    for (const Case& c : cases) {
        WorldIndex index;
        std::string error;
        EXPECT_EQ(read(index, c.bytes, error, false), 0u) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }

    // The type's settings are checked only when loaded.
    WorldIndex index = WorldIndex::create(false, WorldAvatar{0});
    std::string error;
    index.setSettings("test:missing", testutil::PlainSettings(1));
    EXPECT_EQ(index.loadWorldTypeSettings(error), nullptr);
    EXPECT_EQ(error, "Invalid world type ID: test:missing");

    // Three bytes are too few for the settings, yet the header around them is whole, so the read
    // succeeds and the load fails. The error is cleared in between so that the text compared comes
    // from the load.
    HeaderFields badSettings = sound;
    badSettings.settings = {1, 2, 3};
    ASSERT_NE(read(index, makeHeader(badSettings), error, false), 0u);
    error.clear();
    EXPECT_EQ(index.loadWorldTypeSettings(error), nullptr);
    EXPECT_EQ(error, "Failed to decode the world type settings.");
}

TEST_F(WorldIndexTest, LenientReadTakesOnlyTheLeadingFieldsOfOtherVersions) {
    WorldIndex index = WorldIndex::create(false, WorldAvatar{0});
    index.setSettings(testutil::plainTypeID, testutil::PlainSettings(5));

    HeaderFields old;
    old.version = Version{0, 0, 30};
    old.id = testutil::idOfBytes(0x10);
    old.flags = 1;
    old.avatar = 12;
    // A strict read stops at the version before it reports this unregistered type, and a lenient
    // read leaves the type alone.
    old.typeID = "old:type";
    std::vector<uint8_t> bytes = makeHeader(old);

    std::string error;
    EXPECT_EQ(read(index, bytes, error, false), 0u);
    EXPECT_EQ(error, "This world is for version 0.0.30 (you have 0.0.35)");

    // 29 bytes are enough; the type id, settings and block table stay as they were.
    error.clear();
    EXPECT_NE(read(index, {bytes.begin(), bytes.begin() + 29}, error, true), 0u);
    EXPECT_EQ(error, "");
    EXPECT_EQ(index.getGameVersion(), (Version{0, 0, 30}));
    EXPECT_EQ(index.getID(), old.id);
    EXPECT_TRUE(index.areCheatsEnabled());
    EXPECT_EQ(static_cast<int>(index.getAvatar()), 12);
    EXPECT_EQ(index.getWorldTypeLabel(), "Plain Test World");
    EXPECT_TRUE(index.getBlockTable().empty());

    // Written back, it carries this build's version.
    std::vector<uint8_t> written = bytesOf(index);
    // getGameVersion reports the 0.0.30 that was read, but serialize does not write it back. The
    // version sits at bytes 5 to 7, right after the magic.
    EXPECT_EQ(written[5], Version::ofThisBuild.major);
    EXPECT_EQ(written[6], Version::ofThisBuild.minor);
    EXPECT_EQ(written[7], Version::ofThisBuild.patch);

    // Leniency does not cover a header too short for the leading fields.
    EXPECT_EQ(read(index, {bytes.begin(), bytes.begin() + 28}, error, true), 0u);
    EXPECT_EQ(error, "The windex.dat file is corrupted.");
}

TEST_F(WorldIndexTest, SyncBlockTablePutsAirFirstAndOnlyAppends) {
    // The registry is global, so it is filled here and shut down at the end to keep the blocks out
    // of other tests.
    blockRegistry.registerAllBlocks();

    WorldIndex fresh = WorldIndex::create(false, WorldAvatar{0});
    fresh.syncBlockTable();
    const auto& table = fresh.getBlockTable();
    ASSERT_EQ(table.size(), blockRegistry.getTotalBlocks());
    EXPECT_EQ(table[0], "main:air");
    EXPECT_EQ(std::count(table.begin(), table.end(), "main:stone"), 1);
    EXPECT_EQ(std::count(table.begin(), table.end(), "main:dirt"), 1);

    // Stored ids keep their positions; names no longer registered stay.
    HeaderFields fields;
    fields.blockTable = {"main:dirt", "old:gone"};
    WorldIndex stored;
    std::string error;
    ASSERT_NE(read(stored, makeHeader(fields), error, false), 0u) << error;
    stored.syncBlockTable();
    const auto& synced = stored.getBlockTable();
    // One more than the registry holds, for old:gone. Dirt already has id 0, so air is appended
    // like the other names: it comes first in a table that starts empty, not in a stored one.
    ASSERT_EQ(synced.size(), blockRegistry.getTotalBlocks() + 1);
    EXPECT_EQ(synced[0], "main:dirt");
    EXPECT_EQ(synced[1], "old:gone");
    // The order of the appended names is left open, so both lists are sorted before they are
    // compared.
    std::vector<std::string> appended(synced.begin() + 2, synced.end());
    std::sort(appended.begin(), appended.end());
    std::vector<std::string> expected;
    blockRegistry.forEachBlock([&](Block& block) {
        if (block.getName() != "main:dirt") expected.push_back(block.getName());
    });
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(appended, expected);
    // A second sync must find nothing to add, or blocks would end up with two ids.
    stored.syncBlockTable();
    EXPECT_EQ(stored.getBlockTable().size(), blockRegistry.getTotalBlocks() + 1);

    blockRegistry.shutdown();
}

TEST_F(WorldIndexTest, PrintsTheHeaderAsATree) {
    HeaderFields fields;
    // In the expected text the first three groups of the id run in descending byte order and the
    // last two in ascending order, as in the mixed-endian GUID layout.
    fields.id = testutil::idOfBytes(0);
    fields.flags = 1;
    fields.avatar = 4;
    WorldIndex index;
    std::string error;
    ASSERT_NE(read(index, makeHeader(fields), error, false), 0u) << error;
    EXPECT_EQ(printed(index), "  Unique ID: 03020100-0504-0706-0809-0a0b0c0d0e0f\n"
                              "  Cheats: ENABLED\n"
                              "  Avatar: 4\n"
                              "  World type: test:plain\n"
                              "    Value: 42\n");

    fields.flags = 0;
    // One byte is too short for the settings. Printing then puts the error where the value would
    // be and still shows the other fields.
    fields.settings = {1};
    ASSERT_NE(read(index, makeHeader(fields), error, false), 0u) << error;
    EXPECT_EQ(printed(index), "  Unique ID: 03020100-0504-0706-0809-0a0b0c0d0e0f\n"
                              "  Cheats: DISABLED\n"
                              "  Avatar: 4\n"
                              "  World type: test:plain\n"
                              "    Error: Failed to decode the world type settings.\n");
}

} // namespace
