#include "platform/EndGameOnInterrupt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include "core/Log.h"

namespace {

// Inside a loop that watches `running` the signals only end the game; before
// and after it they keep the action they had (here the default: the process ends).
TEST(EndGameOnInterruptTest, SignalsEndTheGameOnlyWhileTheLoopRuns) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                {
                    platform::EndGameOnInterrupt interrupts;
                    running = true;
                    raise(signal);
                    if (running) _exit(10); // the signal did not reach endGame
                }
                raise(signal);
                _exit(11); // the default action did not come back
            },
            ::testing::KilledBySignal(signal), "");
    }
}

// With an action of its own (the client's: ask the screens to quit) the
// signals run the action instead of ending the game.
TEST(EndGameOnInterruptTest, AnActionOfItsOwnTakesThePlaceOfEndingTheGame) {
    static std::atomic<int> actions{0};
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        actions = 0;
        running = true;
        {
            platform::EndGameOnInterrupt interrupts([] { actions.fetch_add(1); });
            raise(signal);
        }
        EXPECT_EQ(actions.load(), 1);
        EXPECT_TRUE(running);
    }
}

TEST(EndGameOnInterruptTest, IgnoredSignalsStayIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_IGN);
            {
                platform::EndGameOnInterrupt interrupts;
                running = true;
                raise(SIGINT);
                if (!running) _exit(10);
            }
            raise(SIGINT);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
