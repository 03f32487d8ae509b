// The ping view's tool tip: the address, then how the ping went, and the
// resolved address only in developer mode once the ping has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/KelmorvaneSession.h"
#include "gui/Color.h"
#include "ingame/PingView.h"
#include "net/Pinger.h"
#include "net/Socket.h"
#include "render/Font.h"
#include "support/LoopbackServer.h"
#include "support/client/GuiTest.h"

namespace ping_view_test {

const glm::vec4 white(1, 1, 1, 1);

// One drawn line of the tool tip. Equality on it lets a test compare whole vectors, so the number
// and order of the lines count as well as their text and colour.
struct Line {
    std::string text;
    glm::vec4 color;
    friend bool operator==(const Line&, const Line&) = default;
    // Called by gtest to print a mismatch. It leaves out alpha, which the equality does compare,
    // so two lines that differ only in alpha print alike.
    friend std::ostream& operator<<(std::ostream& out, const Line& line) {
        return out << '"' << line.text << "\" (" << line.color.r << ", " << line.color.g << ", " << line.color.b << ")";
    }
};

// A listening socket on a free loopback port; "127.0.0.1:<port>".
struct Listener {
    // Port 0 asks the system for a free port, so the address can be built only once the socket is
    // open and its real port has been read back.
    Listener() {
        std::string error;
        socket = openListeningSocket("127.0.0.1", 0, error);
        address = "127.0.0.1:" + std::to_string(getSocketLocalPort(socket));
    }
    ~Listener() { closeSocket(socket); }
    uint64_t socket;
    std::string address;
};

// Polls up to 5000 times with a sleep of 1 ms, so it gives up after roughly five seconds or a
// little more. It reports nothing on giving up; the caller must assert the state afterwards.
void waitUntilDone(const Pinger& pinger) {
    for (int i = 0; i < 5000 && pinger.getState() == Pinger::State::InProgress; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class PingViewTest : public testutil::GuiTest {
protected:
    // envVars is shared by the whole process and the last case of the test leaves devMode on, so
    // it is switched off here for the tests that follow.
    void TearDown() override {
        envVars.devMode = false;
        GuiTest::TearDown();
    }
    // The tool tip's lines after a frame with the mouse at `at`.
    std::vector<Line> toolTipAt(PingView& view, glm::ivec2 at) {
        view.onMouseMoved(at);
        drawRoot(view, {16, 16});
        // Drops what the view itself drew, so that only the text of drawToolTip is collected
        // below. Without a tool tip the result is an empty vector.
        recorder.clear();
        painter.drawToolTip(0, 0);
        std::vector<Line> lines;
        for (const auto& text : recorder.texts(Font::generic)) lines.push_back({text.text, text.color});
        return lines;
    }
};

TEST_F(PingViewTest, ToolTipTellsAddressAndOutcome) {
    // A peer that answers the ping with its greeting and motto.
    Listener answering;
    // Accepting needs its own thread because the test thread is busy waiting for the ping. The
    // socket already listens at this point, so the pinger may connect before the thread runs.
    std::thread peer([&] {
        uint64_t accepted = testutil::acceptWithinSeconds(answering.socket);
        if (accepted == invalidSocket) return;
        char greeting[8];
        if (readSocket(accepted, greeting, 8)) {
            std::vector<uint8_t> reply = testutil::greetingBytes(0);
            // Keeps the greeting bytes and appends 32 zero bytes, of which the next line changes
            // the one at index 8 if the greeting is 8 bytes long.
            reply.resize(reply.size() + 32, 0);
            reply[8] = 'H';
            writeSocket(accepted, reinterpret_cast<const char*>(reply.data()), static_cast<uint32_t>(reply.size()));
        }
        closeSocket(accepted);
    });
    Pinger answered(answering.address);
    waitUntilDone(answered);
    // Joined before the assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the program.
    peer.join();
    ASSERT_EQ(answered.getState(), Pinger::State::Answered) << answered.getError();

    Pinger failed("127.0.0.1:notaport");
    waitUntilDone(failed);
    ASSERT_EQ(failed.getState(), Pinger::State::Failed);

    // Nobody accepts: the ping waits for the greeting until the test ends.
    Listener silent;
    Pinger pinging(silent.address);

    // The measured time differs from run to run, so the expected text is built from the finished
    // ping.
    const std::string ping = "Ping: " + std::to_string(answered.getTimeMS()) + "ms";
    struct Case {
        Pinger* pinger;
        bool devMode;
        std::vector<Line> lines;
    } cases[] = {
        {&pinging, false, {{silent.address, white}, {"Pinging...", Color::faded}}},
        {&pinging, true, {{silent.address, white}, {"Pinging...", Color::faded}}},
        {&failed, false, {{"127.0.0.1:notaport", white}, {"Failed to resolve the server address.", Color::error}}},
        {&failed,
         true,
         {{"127.0.0.1:notaport", white},
          {"Failed to resolve the server address.", Color::error},
          {"IP not resolved.", Color::faded}}},
        {&answered, false, {{answering.address, white}, {ping, Color::faded}}},
        {&answered, true, {{answering.address, white}, {ping, Color::faded}, {answered.getResolvedAddr(), Color::faded}}},
    };
    // Checks the premises of the table: one ping is still running, and the answered one has a real
    // resolved address, so its developer line cannot match the placeholder text.
    ASSERT_EQ(pinging.getState(), Pinger::State::InProgress);
    ASSERT_NE(answered.getResolvedAddr(), "IP not resolved.");
    for (const Case& c : cases) {
        envVars.devMode = c.devMode;
        PingView view(c.pinger);
        EXPECT_EQ(toolTipAt(view, {4, 4}), c.lines) << c.lines[0].text << (c.devMode ? " in developer mode" : "");
        EXPECT_TRUE(toolTipAt(view, {40, 40}).empty()) << "without the mouse over it";
    }
}

} // namespace ping_view_test
