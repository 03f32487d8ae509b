/*
 * Checks the terraindump command at two levels. The table of height classes is tested directly in
 * this process; the command itself runs as a separate process on worlds made with mkworld. For a
 * fixed seed the logged statistics are compared with known values, and the PNG is then counted
 * pixel by pixel against the same class table, so log, image and table have to agree. The last
 * test covers the refusals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "core/Bitmap.h"
#include "devtool/TerrainDumpCommand.h"
#include "support/DevToolProgram.h"
#include "support/TestUtil.h"

namespace {

TEST(TerrainDumpCommandTest, HeightsFallIntoNineClasses) {
    // The heights sit on both sides of class limits: 4 is in class 1 and 5 in class 2, 599 in
    // class 7 and 600 in class 8. The lowest 32-bit value is written as a subtraction because
    // 2147483648 by itself does not fit an int.
    const struct {
        int32_t height;
        int heightClass;
        RGBABytes colour;
    } cases[] = {
        {-2147483647 - 1, 0, {0, 68, 221, 255}}, {-1, 0, {0, 68, 221, 255}},  {0, 1, {152, 251, 152, 255}},
        {4, 1, {152, 251, 152, 255}},             {5, 2, {255, 255, 0, 255}},  {99, 2, {255, 255, 0, 255}},
        {100, 3, {255, 165, 0, 255}},             {199, 3, {255, 165, 0, 255}}, {200, 4, {255, 69, 0, 255}},
        {399, 5, {139, 69, 19, 255}},             {400, 6, {210, 180, 140, 255}}, {599, 7, {169, 169, 169, 255}},
        {600, 8, {211, 211, 211, 255}},           {2147483647, 8, {211, 211, 211, 255}},
    };
    for (const auto& c : cases) {
        int heightClass = TerrainDumpCommand::classOf(c.height);
        EXPECT_EQ(heightClass, c.heightClass) << c.height;
        EXPECT_EQ(TerrainDumpCommand::heightClasses[heightClass].colour, c.colour) << c.height;
    }
}

// Everything after "] [INFO] " of each info line, in order.
std::vector<std::string> infoLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    const std::string marker = "] [INFO] ";
    while (std::getline(in, line)) {
        size_t at = line.find(marker);
        // Lines without the marker, such as errors, are dropped. Leading spaces of the text are
        // kept, which is why the expected statistics below begin with two.
        if (at != std::string::npos) lines.push_back(line.substr(at + marker.size()));
    }
    return lines;
}

// The 16384 × 4096 image and the statistics of seed 42, which stay the same on
// every run; with KELMORVANE_DUMP_TERRAIN_NOISE set the noise images appear too.
TEST(TerrainDumpCommandTest, DumpsTheHeightsOfASurvivalWorld) {
    testutil::TempDir dir;
    ASSERT_EQ(testutil::runProgram(testutil::devtoolProgram, {"mkworld", "w.kelmorvane", "main:survival", "42"},
                                   dir.path()).exitCode, 0);
    // The child process inherits the variable. It is removed right after the run so that later
    // tests in this process do not pass it on.
    setenv("KELMORVANE_DUMP_TERRAIN_NOISE", "1", 1);
    auto result = testutil::runProgram(testutil::devtoolProgram, {"terraindump", "w.kelmorvane", "heights.png"},
                                       dir.path());
    unsetenv("KELMORVANE_DUMP_TERRAIN_NOISE");
    std::string log = testutil::readFile(dir.file("kelmorvane-devtool.log"));
    ASSERT_EQ(result.exitCode, 0) << log;

    std::vector<std::string> lines = infoLines(log);
    // All positions below count from this line: 0 is the line itself, 1 the duration, and 2 to 13
    // the twelve lines of statistics. Whatever was logged earlier does not matter.
    auto waiting = std::find(lines.begin(), lines.end(), "Waiting for generation.");
    ASSERT_NE(waiting, lines.end()) << log;
    // 1 + 1 + 12 = 14 lines are needed; with fewer, the indexing and the range below would run
    // past the end.
    ASSERT_GE(lines.end() - waiting, 14) << log;
    EXPECT_TRUE(std::regex_match(waiting[1], std::regex("Terrain dump generated, took [0-9]+ seconds"))) << waiting[1];
    const std::vector<std::string> expected = {
        "  Generated size:   16384x4096",
        "  Water:            16.0158%",
        "  Flat (<5):        46.8857%",
        "  Elevation (<100): 30.2114%",
        "  Elevation (<200): 4.70048%",
        "  Elevation (<300): 1.53547%",
        "  Elevation (<400): 0.505455%",
        "  Elevation (<500): 0.112957%",
        "  Elevation (<600): 0.0327066%",
        "  Elevation (>600): 0%",
        "  Min peak:         -124",
        "  Max peak:         555",
    };
    EXPECT_EQ(std::vector<std::string>(waiting + 2, waiting + 14), expected);
    double total = 0;
    for (int k = 3; k < 12; ++k) total += std::stod(waiting[k].substr(20));
    // The shares are printed with about six digits, so their sum is slightly off: here it is
    // 99.9999686.
    EXPECT_NEAR(total, 100, 1e-3);

    // The image: one pixel per column, coloured by class; its water pixels
    // are the water share of the statistics.
    auto image = Bitmap::fromFile(dir.file("heights.png"));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getSize(), glm::uvec2(16384, 4096));
    // The 67 million pixels are compared as words, and the first one of no class ends the count: this
    // test code is not optimised.
    static_assert(sizeof(RGBABytes) == 4);
    uint32_t classWords[TerrainDumpCommand::numHeightClasses];
    // Table colours and pixels are both copied into words byte for byte, so the comparison does
    // not depend on the machine's byte order. memcpy also avoids reading the pixel bytes through a
    // pointer of another type.
    for (int c = 0; c < TerrainDumpCommand::numHeightClasses; ++c)
        std::memcpy(&classWords[c], &TerrainDumpCommand::heightClasses[c].colour, 4);
    uint64_t counts[TerrainDumpCommand::numHeightClasses] = {};
    const uint8_t* pixels = image->data();
    const size_t pixelCount = size_t(16384) * 4096;
    // Declared outside the loop because its value is needed afterwards: it equals pixelCount if
    // all pixels matched, and otherwise names the first one that did not.
    size_t k = 0;
    for (; k < pixelCount; ++k) {
        uint32_t word;
        std::memcpy(&word, pixels + k * 4, 4);
        int c = 0;
        while (c < TerrainDumpCommand::numHeightClasses && classWords[c] != word) ++c;
        if (c == TerrainDumpCommand::numHeightClasses) break;
        ++counts[c];
    }
    ASSERT_EQ(k, pixelCount) << "pixel " << k << " has the colour of no height class";
    // 67108864 is 16384 * 4096. The log rounds to four decimals here, an error of at most 0.00005,
    // which the tolerance of 0.0001 covers.
    EXPECT_NEAR(double(counts[0]) * 100 / 67108864, 16.0158, 1e-4);
    EXPECT_NEAR(double(counts[1]) * 100 / 67108864, 46.8857, 1e-4);
    // Class 8 begins at height 600, while the highest peak logged is 555, so the count must be
    // exactly zero.
    EXPECT_EQ(counts[8], 0u);

    for (const char* name : {"terrainNoise", "temperatureNoise", "fertilityNoise", "humidityNoise", "bumpinessNoise",
                             "heightNoise"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("dumps/") + name + ".png"))) << name;
}

TEST(TerrainDumpCommandTest, RefusesWhatItCannotDump) {
    testutil::TempDir dir;
    // A valid world of the wrong type, so that the refusal below is due to the type and not to a
    // file that cannot be read.
    ASSERT_EQ(testutil::runProgram(testutil::devtoolProgram, {"mkworld", "flat.kelmorvane", "main:flat", "main:air"},
                                   dir.path()).exitCode, 0);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"terraindump"}, "SYNTAX: terraindump <survival-world-file> <output-png>"},
        {{"terraindump", "flat.kelmorvane"}, "SYNTAX: terraindump <survival-world-file> <output-png>"},
        {{"terraindump", "flat.kelmorvane", "a.png", "b.png"}, "SYNTAX: terraindump <survival-world-file> <output-png>"},
        {{"terraindump", "flat.kelmorvane", "out.png"}, "The world is not a survival world."},
        {{"terraindump", "missing.kelmorvane", "out.png"}, "Failed to open the world: "},
    };
    for (const auto& c : cases) {
        auto result = testutil::runProgram(testutil::devtoolProgram, c.args, dir.path());
        std::string log = testutil::readFile(dir.file("kelmorvane-devtool.log"));
        EXPECT_EQ(result.exitCode, 1) << c.message;
        // No newline is added to the match, because the message for the missing world is just the
        // beginning of its line.
        EXPECT_NE(log.find(std::string("] [ERROR] ") + c.message), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
    }
}

} // namespace
