/*
 * Follows flat world settings from bytes or command line words to a theme code, printed text and a
 * generator. Decoding and parsing refuse bad input by returning an empty pointer, and where a
 * reason is expected it is the last message in the log. The fixture therefore sends the log to a
 * file in a temporary directory and registers the world types before each test. The tests build
 * their bytes by hand with small helpers, so the stored layout is checked against something other
 * than the code that writes it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "devtool/TreeWriter.h"
#include "storage/WorldIndex.h"
#include "support/TestUtil.h"
#include "support/WorldFixtures.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/FlatWorldType.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Layers = std::vector<FlatWorldGenerator::LayerSpec>;

Bytes bytesOf(const WorldTypeSettings& settings) {
    Bytes bytes;
    settings.serialize(bytes);
    return bytes;
}

// Text is stored as its characters and one closing zero byte, with no length in front.
Bytes text(const std::string& value) {
    Bytes bytes(value.begin(), value.end());
    bytes.push_back(0);
    return bytes;
}

// Lowest byte first: 0x80000001 becomes 01 00 00 80.
Bytes u32(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class FlatWorldTypeTest : public ::testing::Test {
protected:
    // The log is opened first, so that later steps can write to it. A failed ASSERT here also
    // keeps the test body from running, so tests may use type without checking it.
    void SetUp() override {
        Log::init(logPath);
        worldTypeRegistry.registerAllWorldTypes();
        type = worldTypeRegistry.getByID("main:flat");
        ASSERT_NE(type, nullptr);
    }
    // The registry is shared by the tests, so each registration is paired with a shutdown.
    void TearDown() override { worldTypeRegistry.shutdown(); }

    std::shared_ptr<FlatWorldType::Settings> decode(const Bytes& bytes) {
        return FlatWorldType::Settings::deserialize(bytes.data(), bytes.size());
    }
    // Callers take back() of this list, which needs at least one message, so call it after the
    // step that is expected to log.
    std::vector<std::string> errors() { return testutil::logMessagesWith(logPath, ""); }

    // Must be declared before logPath, which is made from it: members are initialised in order of
    // declaration.
    testutil::TempDir dir;
    std::string logPath = dir.file("test.log");
    // The block names that settings may use here. The refusal cases depend on main:lava,
    // main:void, main:gone and main:nope staying out of this list.
    testutil::ScopedBlockNames blocks{{"main:air", "main:grass", "main:dirt", "main:stone"}};
    WorldType* type = nullptr;
};

TEST_F(FlatWorldTypeTest, SettingsBytesThemeCodeAndRoundTrip) {
    FlatWorldType::Settings settings({{"main:grass", 1}, {"main:dirt", 3}}, "main:stone");
    // The layout is the number of layers, then a name and a thickness for each layer, then the
    // name of the bottom block.
    Bytes expected = join({u32(2), text("main:grass"), u32(1), text("main:dirt"), u32(3), text("main:stone")});
    EXPECT_EQ(bytesOf(settings), expected);
    EXPECT_EQ(settings.getThemeCode(), "main:grass*1;main:dirt*3;main:stone");

    auto back = decode(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getLayers(), settings.getLayers());
    EXPECT_EQ(back->getBottomBlock(), "main:stone");
    // Through the type, and with bytes after the bottom block, which are ignored.
    Bytes trailing = join({expected, {1, 2, 3}});
    auto viaType = std::dynamic_pointer_cast<FlatWorldType::Settings>(
        type->deserializeSettings(trailing.data(), trailing.size()));
    ASSERT_TRUE(viaType);
    EXPECT_EQ(bytesOf(*viaType), expected);

    // A layer of thickness 0 takes no level in a world, yet it is part of the settings and must
    // survive the round trip.
    const struct {
        Layers layers;
        const char* bottom;
        const char* code;
    } codes[] = {
        {{}, "main:stone", "main:stone"},
        {{{"main:dirt", 0}}, "main:stone", "main:dirt*0;main:stone"},
        {{{"main:dirt", 4294967295u}, {"main:grass", 7}}, "main:air", "main:dirt*4294967295;main:grass*7;main:air"},
    };
    for (const auto& c : codes) {
        FlatWorldType::Settings other(c.layers, c.bottom);
        EXPECT_EQ(other.getThemeCode(), c.code);
        auto again = decode(bytesOf(other));
        ASSERT_TRUE(again) << c.code;
        EXPECT_EQ(again->getThemeCode(), c.code);
    }
}

TEST_F(FlatWorldTypeTest, DamagedOrUnknownSettingsAreRefusedWhenDecoded) {
    Bytes sound = join({u32(1), text("main:dirt"), u32(3), text("main:stone")});
    // Tries each proper prefix of the 4 + 10 + 4 + 11 = 29 bytes, from nothing at all to 28 bytes,
    // where just the closing zero of the bottom block is gone.
    for (size_t length = 0; length < sound.size(); ++length)
        EXPECT_FALSE(decode(Bytes(sound.begin(), sound.begin() + length))) << length;

    // The two bad counts guard the loop over the layers. Read as a signed number, 0x80000001 is
    // negative, so a loop could run zero times and accept main:stone as the bottom block.
    // 0x7FFFFFFF promises far more layers than the bytes hold, so reading has to stop at their
    // end. A null message means that the log is not checked.
    const struct {
        const char* name;
        Bytes bytes;
        const char* logged;
    } cases[] = {
        {"unknown layer block", join({u32(1), text("main:lava"), u32(3), text("main:stone")}),
         "The flat world settings name an unknown block: main:lava"},
        {"unknown bottom block", join({u32(0), text("main:void")}),
         "The flat world settings name an unknown block: main:void"},
        {"count with the top bit set", join({u32(0x80000001u), text("main:stone")}), nullptr},
        {"count beyond the bytes", join({u32(0x7FFFFFFFu), text("main:dirt"), u32(1), text("main:stone")}), nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decode(c.bytes)) << c.name;
        if (c.logged) {
            EXPECT_EQ(errors().back(), c.logged) << c.name;
        }
    }
}

TEST_F(FlatWorldTypeTest, AWorldNamingAnUnknownBlockFailsToOpenWithAClearError) {
    WorldIndex index = WorldIndex::create(false, WorldAvatar{0});
    // Building and storing settings accepts main:gone; the name is checked when the bytes are
    // decoded.
    index.setSettings("main:flat", FlatWorldType::Settings({{"main:grass", 1}, {"main:gone", 2}}, "main:stone"));
    Bytes header;
    index.serialize(header);

    WorldIndex read;
    std::string error;
    // Reading the index must succeed and use up the whole header even so, since the settings are
    // decoded in the separate step below.
    ASSERT_EQ(read.deserialize(header.data(), header.size(), error, false), header.size()) << error;
    EXPECT_FALSE(read.loadWorldTypeSettings(error));
    EXPECT_EQ(error, "Failed to decode the world type settings.");
    EXPECT_EQ(errors().back(), "The flat world settings name an unknown block: main:gone");

    std::ostringstream printed;
    // An index whose settings failed to load can still be printed, and shows the error on an
    // indented line of its own.
    read.printData(TreeWriter(printed));
    EXPECT_NE(printed.str().find("\n    Error: Failed to decode the world type settings.\n"), std::string::npos)
        << printed.str();
}

TEST_F(FlatWorldTypeTest, CommandLineOptions) {
    const char* const syntax = "Syntax: mkworld <filename> main:flat [block*N block*N block*N...] <bottomBlock>";
    // The last word is the bottom block and is taken whole, so main:stone*3 is an unknown name and
    // not a layer. The words before it are layers and need a "*"; without one the syntax line is
    // logged. If wrapped into 32 bits, -1 would become 4294967295 and 4294967296 would become 0,
    // so both are refused.
    const struct {
        std::vector<std::string> words;
        const char* code;  // or null for a refusal
        const char* logged;
    } cases[] = {
        {{"main:stone"}, "main:stone", nullptr},
        {{"main:grass*1", "main:dirt*3", "main:stone"}, "main:grass*1;main:dirt*3;main:stone", nullptr},
        {{"main:dirt*0", "main:stone"}, "main:dirt*0;main:stone", nullptr},
        {{"main:dirt*4294967295", "main:stone"}, "main:dirt*4294967295;main:stone", nullptr},
        // Read the way std::stoull reads: blanks and "+" before, anything after the digits.
        {{"main:dirt* +7", "main:dirt*12abc", "main:stone"}, "main:dirt*7;main:dirt*12;main:stone", nullptr},
        {{}, nullptr, syntax},
        {{"main:grass", "main:stone"}, nullptr, syntax},
        {{"", "main:stone"}, nullptr, syntax},
        {{"main:grass*1", "main:nope"}, nullptr, "Unknown block name: main:nope"},
        {{"main:nope*1", "main:stone"}, nullptr, "Unknown block name: main:nope"},
        {{"main:stone*3"}, nullptr, "Unknown block name: main:stone*3"},
        // Counts are never wrapped into 32 bits.
        {{"main:dirt*-1", "main:stone"}, nullptr,
         "Invalid layer thickness: -1 (a whole number from 0 to 4294967295)"},
        {{"main:dirt*4294967296", "main:stone"}, nullptr,
         "Invalid layer thickness: 4294967296 (a whole number from 0 to 4294967295)"},
        {{"main:dirt*99999999999999999999999", "main:stone"}, nullptr,
         "Invalid layer thickness: 99999999999999999999999 (a whole number from 0 to 4294967295)"},
        {{"main:dirt*abc", "main:stone"}, nullptr,
         "Invalid layer thickness: abc (a whole number from 0 to 4294967295)"},
        {{"main:dirt*", "main:stone"}, nullptr, "Invalid layer thickness:  (a whole number from 0 to 4294967295)"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Brackets keep empty words and blanks visible in a failure message.
        for (const auto& word : c.words) shown += "[" + word + "]";
        auto settings = type->parseSettingsFromCmdArgs(c.words.data(), c.words.size());
        if (c.code) {
            auto flat = std::dynamic_pointer_cast<FlatWorldType::Settings>(settings);
            ASSERT_TRUE(flat) << shown;
            EXPECT_EQ(flat->getThemeCode(), c.code) << shown;
        } else {
            EXPECT_FALSE(settings) << shown;
            EXPECT_EQ(errors().back(), c.logged) << shown;
        }
    }
}

TEST_F(FlatWorldTypeTest, PrintsItsThemeCodeAndMakesItsGenerator) {
    FlatWorldType::Settings settings({{"main:grass", 1}, {"main:dirt", 3}}, "main:stone");
    std::ostringstream printed;
    // The sub-writer accounts for the four spaces in front of the expected line.
    settings.printData(TreeWriter(printed).sub());
    EXPECT_EQ(printed.str(), "    Theme code: main:grass*1;main:dirt*3;main:stone\n");

    // The order differs from the fixture's block names: stone is 1, dirt 2 and grass 3. The ids
    // below thus show that names are looked up in the table of the world passed in.
    testutil::TableWorld world({"main:air", "main:stone", "main:dirt", "main:grass"});
    auto generator = settings.makeWorldGenerator(world);
    auto* flat = dynamic_cast<FlatWorldGenerator*>(generator.get());
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->getBlockIdAt(-1), 3);
    EXPECT_EQ(flat->getBlockIdAt(-4), 2);
    EXPECT_EQ(flat->getBlockIdAt(-5), 1);
    std::vector<std::string> logged = testutil::logMessagesWith(logPath, "");
    // Blocks by their display names.
    std::vector<std::string> expected = {"Initializing flat world generator with the following layers:",
                                         "  1x Grass", "  3x Dirt", "  Rest: Stone"};
    // Taking the last four messages below needs at least four to exist.
    ASSERT_GE(logged.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(logged.end() - 4, logged.end()), expected);
}

TEST_F(FlatWorldTypeTest, RegistryHoldsBothTypes) {
    EXPECT_EQ(type->getName(), "Flat");
    ASSERT_NE(worldTypeRegistry.getByID("main:survival"), nullptr);
    EXPECT_EQ(worldTypeRegistry.getByID("main:survival")->getName(), "Survival");
    // Lookup is exact: a capital letter, a lacking prefix or a trailing blank finds nothing.
    for (const char* id : {"main:Flat", "flat", "", "main:flat "}) EXPECT_EQ(worldTypeRegistry.getByID(id), nullptr);
}

} // namespace
