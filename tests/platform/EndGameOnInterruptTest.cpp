#include "platform/EndGameOnInterrupt.h"

#include <gtest/gtest.h>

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
