/*
 * Takes the survival world type through its whole use: settings to bytes and back, settings from
 * command line words or a drawn seed, their printed form and the generator they make. Each test
 * registers the world types anew and looks the type up by its ID. Refusals are checked twice, by
 * the null result and by the message read back from a log file in a temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "devtool/TreeWriter.h"
#include "support/TestUtil.h"
#include "support/WorldFixtures.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/SurvivalWorldType.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SurvivalWorldTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::init(logPath);
        worldTypeRegistry.registerAllWorldTypes();
        type = worldTypeRegistry.getByID("main:survival");
        // A fatal failure in SetUp skips the test body, so the tests use the type without checking
        // it for null.
        ASSERT_NE(type, nullptr);
    }
    // The registry is shared by all tests of the program, so each test empties it again. The type
    // pointer is not owned here and must not be used after this.
    void TearDown() override { worldTypeRegistry.shutdown(); }

    std::shared_ptr<SurvivalWorldType::Settings> parse(const std::vector<std::string>& words) {
        // The cast gives null both for refused words and for settings of another type.
        return std::dynamic_pointer_cast<SurvivalWorldType::Settings>(
            type->parseSettingsFromCmdArgs(words.data(), words.size()));
    }
    // back() needs at least one message, so call this only after something was logged.
    std::string lastLogged() { return testutil::logMessagesWith(logPath, "").back(); }

    // Must come before logPath, whose initializer asks it for the file name.
    testutil::TempDir dir;
    std::string logPath = dir.file("test.log");
    WorldType* type = nullptr;
};

TEST_F(SurvivalWorldTypeTest, SettingsBytesAndRoundTrip) {
    const struct {
        uint64_t seed;
        // Eight bytes, the lowest first, whatever the seed's size.
        Bytes bytes;
    } cases[] = {
        {1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {0x0123456789ABCDEFULL, {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
        {~0ULL, Bytes(8, 0xFF)},
    };
    for (const auto& c : cases) {
        Bytes bytes;
        SurvivalWorldType::Settings(c.seed).serialize(bytes);
        EXPECT_EQ(bytes, c.bytes) << c.seed;
        Bytes trailing = bytes;
        // Bytes after the eighth are ignored, not treated as damage.
        trailing.push_back(0x77);
        auto back = std::dynamic_pointer_cast<SurvivalWorldType::Settings>(
            type->deserializeSettings(trailing.data(), trailing.size()));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getSeed(), c.seed);
    }
}

TEST_F(SurvivalWorldTypeTest, SettingsShorterThanTheSeedAreDamaged) {
    Bytes bytes = {1, 2, 3, 4, 5, 6, 7};
    // Lengths 0 to 7 are all one byte or more short; both ways of reading must give null.
    for (size_t length = 0; length <= bytes.size(); ++length) {
        EXPECT_FALSE(SurvivalWorldType::Settings::deserialize(bytes.data(), length)) << length;
        EXPECT_FALSE(type->deserializeSettings(bytes.data(), length)) << length;
    }
    EXPECT_EQ(lastLogged(), "The survival world settings are shorter than their seed.");
}

TEST_F(SurvivalWorldTypeTest, CommandLineSeed) {
    const struct {
        std::vector<std::string> words;
        // One above the largest 64-bit value is refused rather than wrapped, while "-1" does wrap,
        // to 2^64 - 1. Refused rows hold 0 here, which is not compared.
        uint64_t seed;
        const char* logged;  // null when the seed is read
    } cases[] = {
        {{"12345"}, 12345, nullptr},
        {{"0"}, 0, nullptr},
        {{"18446744073709551615"}, 18446744073709551615ULL, nullptr},
        // As std::stoull reads it: blanks and a sign before, anything after the digits.
        {{"  +42xyz"}, 42, nullptr},
        {{"-1"}, 18446744073709551615ULL, nullptr},
        {{"18446744073709551616"}, 0, "Invalid seed."},
        {{"abc"}, 0, "Invalid seed."},
        {{""}, 0, "Invalid seed."},
        {{"1", "2"}, 0, "Syntax: mkworld <filename> main:survival [seed]"},
    };
    for (const auto& c : cases) {
        auto settings = parse(c.words);
        if (c.logged) {
            EXPECT_FALSE(settings) << c.words[0];
            EXPECT_EQ(lastLogged(), c.logged) << c.words[0];
        } else {
            ASSERT_TRUE(settings) << c.words[0];
            EXPECT_EQ(settings->getSeed(), c.seed) << c.words[0];
        }
    }
}

TEST_F(SurvivalWorldTypeTest, WithoutASeedOneIsDrawn) {
    // Two draws agreeing would mean the seed is not random (1 in 2^64 by chance).
    auto first = parse({});
    // Without a value a seed is drawn; a given one, like 77 below, is taken unchanged.
    auto second = SurvivalWorldType::createSettingsWithSeed(std::nullopt);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first->getSeed(), second->getSeed());
    EXPECT_EQ(SurvivalWorldType::createSettingsWithSeed(77)->getSeed(), 77u);
}

TEST_F(SurvivalWorldTypeTest, PrintsItsSeedAndMakesItsGenerator) {
    // The largest seed would show as -1 if it were printed or logged as a signed number.
    SurvivalWorldType::Settings settings(18446744073709551615ULL);
    std::ostringstream printed;
    settings.printData(TreeWriter(printed));
    EXPECT_EQ(printed.str(), "  Seed: 18446744073709551615\n");

    testutil::TableWorld world;
    auto generator = settings.makeWorldGenerator(world);
    // Only looks at the generator; the smart pointer still owns it.
    auto* survival = dynamic_cast<SurvivalWorldGenerator*>(generator.get());
    ASSERT_TRUE(survival);
    EXPECT_EQ(survival->getNode(), GeneratorNode(18446744073709551615ULL));
    EXPECT_EQ(lastLogged(), "Initializing survival world generator with seed: 18446744073709551615");
}

} // namespace
