/*
 * Pins down how formatString and formatStream fill a text from their arguments. "$+" takes the
 * next argument, "$*" inserts it without taking it, and "$$" gives one dollar. Once the arguments
 * run out, the rest is copied as it stands, so a bad pair matters only while one is left.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <filesystem>
#include <iomanip>

#include "core/Format.h"
#include "core/Log.h"
#include "core/UniqueID.h"
#include "core/Version.h"
#include "support/TestUtil.h"

namespace {

TEST(FormatTest, PlaceholdersAndSurplus) {
    EXPECT_EQ(formatString("a $+ b $+", 1, 2), "a 1 b 2");
    EXPECT_EQ(formatString("a $+ b $+", 1), "a 1 b $+");
    EXPECT_EQ(formatString("a $+ b $+", 1, 2, 3), "a 1 b 2");
    EXPECT_EQ(formatString("$* and $+", 7), "7 and 7");
    EXPECT_EQ(formatString("$+ then $*", 7, 8), "7 then 8");
    // The 5 is still waiting at "$$", which becomes one dollar; on the next line it is already
    // used, so both dollars stay.
    EXPECT_EQ(formatString("$$$+", 5), "$5");
    EXPECT_EQ(formatString("$+$$", 5), "5$$");
    EXPECT_EQ(formatString("$$"), "$$");
    EXPECT_EQ(formatString("x$+y$?z", 1), "x1y$?z");
    EXPECT_EQ(formatString("$+ ends in $", 1), "1 ends in $");
    EXPECT_EQ(formatString("no placeholders", 1), "no placeholders");
}

TEST(FormatTest, ArgumentKinds) {
    // A stream prints uint8_t as a character, so the value must be widened to give a digit.
    EXPECT_EQ(formatString("$+", static_cast<uint8_t>(7)), "7");
    EXPECT_EQ(formatString("$+", true), "1");
    EXPECT_EQ(formatString("$+ $+", -12, static_cast<uint64_t>(18446744073709551615ull)), "-12 18446744073709551615");
    EXPECT_EQ(formatString("$+", 0.1), "0.1");
    EXPECT_EQ(formatString("$+", 1e20), "1e+20");
    EXPECT_EQ(formatString("$+ $+", std::string("str"), "cstr"), "str cstr");
    EXPECT_EQ(formatString("$+", std::bitset<4>(5)), "0101");
    EXPECT_EQ(formatString("$+", Version{1, 4, 0}), "1.4.0");
}

TEST(FormatTest, ManipulatorsConsumePlaceholders) {
    // std::hex uses up the first "$+" and prints nothing; 8000 is 4096 + 3840 + 64, hence 1f40.
    EXPECT_EQ(formatString("Failed to read a hash table, pos=0x$+$+", std::hex, 8000),
              "Failed to read a hash table, pos=0x1f40");
    // Width and fill apply to the next insertion only.
    EXPECT_EQ(formatString("$+h:$+$+$+m", 1, std::setw(2), std::setfill('0'), 2), "1h:02m");
    EXPECT_EQ(formatString("[$+$+]$+", std::setw(4), 7, 8), "[   7]8");
    EXPECT_EQ(formatString("$+$+", std::setprecision(3), 3.14159), "3.14");
    // A width pending at the end pads the rest of the text as a whole.
    EXPECT_EQ(formatString("$+ab", std::setw(4)), "  ab");
}

TEST(FormatTest, ManipulatorChangesCallersStream) {
    std::ostringstream out;
    // The base stays set on the stream passed in; a private stream would leave ff255.
    formatStream(out, "$+$+", std::hex, 255);
    out << 255;
    EXPECT_EQ(out.str(), "ffff");
}

TEST(FormatTest, UniqueIdTextForm) {
    UniqueID id;
    // Bytes 0 to 15 reveal the order: the first three groups print reversed, the last two in turn.
    for (int i = 0; i < 16; ++i) id.bytes[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(formatString("$+", id), "03020100-0504-0706-0809-0a0b0c0d0e0f");
}

TEST(FormatDeathTest, InvalidPairWhileArgumentsRemain) {
    // The message quotes only the text after the last filled placeholder.
    EXPECT_NE(testutil::crashLogOf([] { formatString("x$+y$?z", 1, 2); })
                  .find("[ERROR] [CRASH] formatStream: Invalid format string: y$?z\n"),
              std::string::npos);
    EXPECT_NE(testutil::crashLogOf([] { formatString("trailing $", 1); })
                  .find("[CRASH] formatStream: Invalid format string: trailing $\n"),
              std::string::npos);
}

} // namespace
