/*
 * Checks the process-wide log by pointing it at a file in a temporary folder, writing messages and
 * comparing the lines read back. Log::init has to run before the messages of a test, since it
 * selects the file and empties it. Code that ends the program is handed as a callable to the
 * testutil helpers, which give back the log or the stop message for the test to inspect. The text
 * helpers for joining, shortening and escaping are also called directly, with tables of inputs and
 * expected results.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "core/Log.h"
#include "support/CrashCheck.h"
#include "support/TestUtil.h"

namespace {

// getline drops the line end and adds no empty entry after a final one, so the size is the number
// of lines in the file. A raw line break that slipped into a message would therefore show up as
// one line too many.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Used with regex_match, so the whole line has to fit: prefix, timestamp, one of the four levels,
// then the text.
const std::regex linePattern(R"(\[Kelmorvane\] \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[(DEBUG|INFO|WARN|ERROR)\] .*)");

TEST(LogTest, LevelsAndLineFormat) {
    testutil::TempDir dir;
    std::string path = dir.file("test.log");
    Log::init(path);
    Log::debug("d");
    Log::info("i");
    Log::warn("w");
    Log::error("e");
    Log::flush();
    auto lines = linesOf(testutil::readFile(path));
    ASSERT_EQ(lines.size(), 4u);
    const char* levels[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    const char* texts[] = {"d", "i", "w", "e"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], linePattern)) << lines[i];
        // Searching from the bracket that closes the timestamp ties level and text together, so a
        // message logged under a neighbouring level fails.
        EXPECT_NE(lines[i].find(std::string("] [") + levels[i] + "] " + texts[i]), std::string::npos) << lines[i];
    }
    // init empties the file of an earlier run
    Log::init(path);
    // There is no flush before the file is read again, so the count of 1 needs two things: the
    // four earlier lines are gone, and an info line is in the file once the call returns.
    Log::info("again");
    EXPECT_EQ(linesOf(testutil::readFile(path)).size(), 1u);
}

TEST(LogTest, OutsideTextCannotForgeLinesOrEscapes) {
    testutil::TempDir dir;
    std::string path = dir.file("test.log");
    Log::init(path);
    // The text after the line break is a complete log header. Written raw it would pass for a real
    // error line and make three lines instead of two.
    Log::info("name\n[Kelmorvane] [2026-01-01 00:00:00] [ERROR] forged\x1b[2J\r\x7f");
    // Byte 7 is the one control byte here that stays raw, as the start of a colour code. The
    // literal is split because a hex escape would otherwise swallow the digits of ff0000 too.
    Log::info("colour \x07" "ff0000red stays");
    auto lines = linesOf(testutil::readFile(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("name\\x0a[Kelmorvane]"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("forged\\x1b[2J\\x0d\\x7f"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("colour \x07" "ff0000red stays"), std::string::npos);
}

// A screen's text of several lines as one readable log line; what else is
// a control byte is still escaped when it is written.
TEST(LogTest, JoinedLinesAreOneLineWithASpaceForEachBreak) {
    // A run of white space that contains a line break shrinks to one space, so "a  \n\n\t b"
    // becomes "a b", and at either end of the text it vanishes. White space without a break, like
    // the lone tab, is left alone.
    const struct {
        std::string text, joined;
    } cases[] = {
        {"one line", "one line"},
        {"You've been kicked from the server:\nTime for bed.", "You've been kicked from the server: Time for bed."},
        {"a\r\nb\rc", "a b c"},
        {"a  \n\n\t b", "a b"},
        {"\nstarts and ends\n", "starts and ends"},
        {"", ""},
        {"tab\tand \x1b[2J stay", "tab\tand \x1b[2J stay"},
    };
    for (const auto& c : cases) EXPECT_EQ(Log::joinLines(c.text), c.joined) << c.text;
    testutil::TempDir dir;
    std::string path = dir.file("test.log");
    Log::init(path);
    Log::info(Log::joinLines("Kicked:\nbye\x1b[2J\nnow"));
    auto lines = linesOf(testutil::readFile(path));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[INFO] Kicked: bye\\x1b[2J now"), std::string::npos) << lines[0];
}

TEST(LogTest, ExcerptsKeepTheStartOfLongTextAndSayWhatWasCut) {
    // Three bytes in UTF-8. The last row has 511 + 3 + 1 = 515 bytes, and a cut at 512 would keep
    // one byte of this character. The cut moves back to 511, and the note counts 515 - 511 = 4
    // bytes.
    const std::string euro = "\xe2\x82\xac";
    const struct {
        const char* label;
        std::string text;
        std::string shown;
    } cases[] = {
        {"short", "hello", "hello"},
        {"at the limit", std::string(512, 'a'), std::string(512, 'a')},
        {"one past", std::string(513, 'a'), std::string(512, 'a') + " [... 1 more bytes]"},
        {"long", std::string(65000, 'b'), std::string(512, 'b') + " [... 64488 more bytes]"},
        // A three-byte character across the limit goes whole.
        {"no half character", std::string(511, 'c') + euro + "d", std::string(511, 'c') + " [... 4 more bytes]"},
    };
    for (const auto& c : cases) EXPECT_EQ(Log::excerpt(c.text), c.shown) << c.label;
    // The second argument replaces the limit of 512 bytes. The note comes on top of the limit, so
    // the result can be longer than the input.
    EXPECT_EQ(Log::excerpt("abcdef", 3), "abc [... 3 more bytes]");
}

TEST(LogTest, LinesFromEightThreadsNeverMix) {
    testutil::TempDir dir;
    std::string path = dir.file("threads.log");
    Log::init(path);
    constexpr int threads = 8, perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            // The payload letter follows from the thread number, thread 3 writing forty d's, so a
            // line spliced from two threads gives itself away.
            for (int i = 0; i < perThread; ++i)
                Log::info(formatString("thread $+ line $+ payload $+", t, i, std::string(40, char('a' + t))));
        });
    }
    // The file may be read only after the joins, as a thread still running could have lines to
    // write.
    for (auto& w : workers) w.join();
    auto lines = linesOf(testutil::readFile(path));
    ASSERT_EQ(lines.size(), static_cast<size_t>(threads * perThread));
    // next[t] is the line number due from thread t. Threads may interleave freely, but the lines
    // of one thread must count up from 0 without a gap.
    std::vector<int> next(threads, 0);
    const std::regex body(R"(.*\[INFO\] thread (\d) line (\d+) payload ([a-h]{40}))");
    for (const auto& line : lines) {
        std::smatch m;
        // An assertion that ends the test, because the groups read below exist only after a match.
        ASSERT_TRUE(std::regex_match(line, m, body)) << line;
        int t = std::stoi(m[1]);
        EXPECT_EQ(std::stoi(m[2]), next[t]++) << "lines of one thread out of order";
        EXPECT_EQ(m[3].str(), std::string(40, char('a' + t)));
    }
}

TEST(LogDeathTest, CrashLogsThenAborts) {
    auto lines = linesOf(testutil::crashLogOf([] {
        Log::info("before");
        crash("Sanity check failed: test");
    }));
    // The line logged before the crash must survive the abort, hence two lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[1], linePattern));
    EXPECT_NE(lines[1].find("[ERROR] [CRASH] Sanity check failed: test"), std::string::npos) << lines[1];
}

// Within a context, a fatal stop is blamed on the input it names: exit code
// 1 and one error line, "<context>: <text>", with no crash line. A context
// that has ended names nothing, and crash aborts again.
TEST(LogDeathTest, AStopWithinAContextEndsWithExitCodeOneAndNamesTheInput) {
    auto lines = linesOf(testutil::stopLogOf([] {
        Log::info("before");
        // The object has to be alive when crash is called: its text becomes the part before the
        // colon.
        CrashContext reading("Failed to open the user database \"u.db\"");
        crash("Failed to uncompress a hash table.");
    }));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[1], linePattern));
    EXPECT_NE(lines[1].find("[ERROR] Failed to open the user database \"u.db\": Failed to uncompress a hash table."),
              std::string::npos)
        << lines[1];
    EXPECT_EQ(lines[1].find("[CRASH]"), std::string::npos) << lines[1];
    // With no context around it, stopOnBadInput reports its text unchanged.
    EXPECT_EQ(testutil::stopMessageOf([] { stopOnBadInput("Failed to execute design script: x.lua:1: oops"); }),
              "Failed to execute design script: x.lua:1: oops");
    // The inner braces destroy the context before crash runs, so this stop is an ordinary crash
    // again.
    std::string log = testutil::crashLogOf([] {
        { CrashContext ended("Reading a file"); }
        crash("Sanity check failed: after");
    });
    EXPECT_NE(log.find("[ERROR] [CRASH] Sanity check failed: after"), std::string::npos) << log;
}

// Names read from a file show every byte as stored: what is not printable
// ASCII, and the backslash that would make that ambiguous, as \xNN.
TEST(LogTest, EscapedNamesShowEveryByteThatIsNotPrintableAscii) {
    // The stored name a\x41 is shown as a\x5cx41, so it cannot be mistaken for an escaped A. The
    // row with a zero byte passes its length of 6, since a plain literal would end at that byte.
    // Unlike in log lines, byte 7 is escaped here as well.
    const struct {
        std::string name, shown;
    } cases[] = {
        {"Alice_-09 ~!", "Alice_-09 ~!"},
        {"\xff" "dmin", "\\xffdmin"},
        {"caf\xc3\xa9", "caf\\xc3\\xa9"},
        {"a\\x41", "a\\x5cx41"},
        {std::string("nul\0\x1f\x7f", 6), "nul\\x00\\x1f\\x7f"},
        {"\x07" "ff0000red", "\\x07ff0000red"},
    };
    for (const auto& c : cases) EXPECT_EQ(Log::escaped(c.name), c.shown) << c.shown;
}

TEST(LogDeathTest, InvalidConsoleColor) {
    // A cast can put a number into the enum that names no colour, and the lookup must stop the
    // program instead of returning some attribute.
    for (int bad : {9, -1}) {
        std::string log = testutil::crashLogOf([bad] { getAttributeForColor(static_cast<ConsoleColor>(bad)); });
        EXPECT_NE(log.find("[CRASH] Invalid console color!"), std::string::npos);
    }
    EXPECT_EQ(getAttributeForColor(ConsoleColor::White), getAttributeForColor(ConsoleColor::Default));
    EXPECT_EQ(getAttributeForColor(ConsoleColor::Yellow), 6);
}

TEST(LogTest, EndGameClearsRunning) {
    // running is shared by the whole process. It is set first so that the check proves endGame
    // cleared it, and set again at the end for tests that run later.
    running = true;
    endGame();
    EXPECT_FALSE(running);
    running = true;
}

} // namespace
