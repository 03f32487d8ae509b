// The log of refusals a peer can repeat: each source's first lines, then
// one line a minute that counts the rest; a source quiet for a minute starts
// afresh, and the sources held at once are bounded.
#include <gtest/gtest.h>

#include <string>

#include "net/RefusalLog.h"
#include "platform/Clock.h"
#include "support/LogCapture.h"

namespace refusal_log_test {

uint64_t nowMillis = 0;
uint64_t clock() { return nowMillis; }

struct Clocked {
    Clocked() {
        nowMillis = 1'000'000;
        platform::setMillisSource(clock);
    }
    ~Clocked() { platform::setMillisSource(nullptr); }
};

TEST(RefusalLogTest, AFloodKeepsItsFirstLinesAndThenOneLineAMinute) {
    Clocked clocked;
    testutil::LogCapture log;
    {
        RefusalLog refusals("refused logins");
        // Two thousand a second for three minutes from one address, a few from another.
        for (int ms = 0; ms < 3 * 60000; ++ms) {
            for (int k = 0; k < 2; ++k)
                refusals.write("[::1]", RefusalLog::Level::Info, "attempt " + std::to_string(ms) + "." + std::to_string(k));
            if (ms % 20000 == 0) refusals.write("[::2]", RefusalLog::Level::Warn, "other " + std::to_string(ms));
            ++nowMillis;
        }
        EXPECT_EQ(log.with("attempt ").size(), RefusalLog::firstLines);
        EXPECT_EQ(log.with("attempt 0.0").size(), 1u) << "the first lines are kept";
        EXPECT_EQ(log.with("other ").size(), 9u) << "each source has lines of its own";
        // The ended minutes, each summed up once.
        std::vector<std::string> summaries = log.with("more refused logins from [::1] within a minute.");
        ASSERT_EQ(summaries.size(), 2u);
        EXPECT_EQ(summaries[0], std::to_string(2 * 60000 - RefusalLog::firstLines) +
                                    " more refused logins from [::1] within a minute.");
        EXPECT_EQ(summaries[1], "120000 more refused logins from [::1] within a minute.");
        // The whole log of three minutes' flood: a few kilobytes.
        size_t bytes = 0;
        for (const std::string& line : log.lines()) bytes += line.size() + 40;
        EXPECT_LT(bytes, 4000u);

        // A minute without a refusal: the summary still comes, and the next refusal is written again.
        nowMillis += 60000;
        refusals.flush();
        EXPECT_EQ(log.with("more refused logins from [::1]").size(), 3u);
        nowMillis += 60000;
        refusals.flush();
        EXPECT_EQ(refusals.getSourceCount(), 0u) << "quiet sources are let go";
        refusals.write("[::1]", RefusalLog::Level::Error, "back again");
        EXPECT_EQ(log.with("back again").size(), 1u);
        for (int k = 0; k < 25; ++k) refusals.write("[::1]", RefusalLog::Level::Error, "burst");
    }
    // What was still counted is summed up when the log goes.
    EXPECT_EQ(log.with(std::to_string(26 - RefusalLog::firstLines) + " more refused logins from [::1]").size(), 1u);
    // Each line keeps the level it was given.
    for (const std::string& line : log.lines()) {
        if (line.find("back again") != std::string::npos) {
            EXPECT_EQ(line.rfind("[ERROR] ", 0), 0u) << line;
        }
    }
}

TEST(RefusalLogTest, SourcesBeyondTheBoundShareOneCount) {
    Clocked clocked;
    testutil::LogCapture log;
    RefusalLog refusals("refused requests");
    for (size_t k = 0; k < RefusalLog::maxSources + 500; ++k)
        for (int n = 0; n < 20; ++n) refusals.write("source " + std::to_string(k), RefusalLog::Level::Info, "line");
    EXPECT_EQ(refusals.getSourceCount(), RefusalLog::maxSources + 1);
    EXPECT_EQ(log.with("line").size(), (RefusalLog::maxSources + 1) * RefusalLog::firstLines);
    nowMillis += 60000;
    refusals.flush();
    EXPECT_EQ(log.with(std::to_string(500 * 20 - RefusalLog::firstLines) + " more refused requests from " +
                       RefusalLog::otherSources + " within a minute.")
                  .size(),
              1u);
}

} // namespace refusal_log_test
