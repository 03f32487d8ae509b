// The client program in a real window: Xvfb as the display, Mesa's software
// Vulkan driver as the device, OpenAL's null backend as the sound.
#include <gtest/gtest.h>
// After gtest, whose names X11's macros (None) would clash with.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestUtil.h"
#include "support/client/WindowSystem.h"

namespace {

using testutil::waitFor;

// A window of the client found through X: by its title, and only once mapped.
class XClient {
public:
    explicit XClient(const std::string& display) : connection(XOpenDisplay(display.c_str())) {}
    ~XClient() {
        if (connection) XCloseDisplay(connection);
    }
    bool isOpen() const { return connection != nullptr; }

    Window findViewableWindow(const std::string& title) { return search(DefaultRootWindow(connection), title); }

    // What a window manager sends when the user closes the window.
    void requestClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(connection, window, False, NoEventMask, &event);
        XFlush(connection);
    }

    void pressKey(Window window, KeySym key) {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent event{};
            event.xkey.type = type;
            event.xkey.display = connection;
            event.xkey.window = window;
            event.xkey.root = DefaultRootWindow(connection);
            event.xkey.keycode = XKeysymToKeycode(connection, key);
            event.xkey.same_screen = True;
            XSendEvent(connection, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        XFlush(connection);
    }

private:
    Window search(Window window, const std::string& title) {
        char* name = nullptr;
        if (XFetchName(connection, window, &name) && name) {
            bool match = title == name;
            XFree(name);
            XWindowAttributes attributes;
            if (match && XGetWindowAttributes(connection, window, &attributes) && attributes.map_state == IsViewable)
                return window;
        }
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(connection, window, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) found = search(children[i], title);
            if (children) XFree(children);
        }
        return found;
    }

    Display* connection;
};

// The client program, started in a folder of the test.
class ClientProcess {
public:
    ClientProcess(const std::string& display, const std::string& cwd) {
        pid = fork();
        if (pid == 0) {
            if (chdir(cwd.c_str()) != 0) _exit(127);
            testutil::setWindowEnvironment(display);
            setenv("ALSOFT_DRIVERS", "null", 1);
            int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            std::string path = testutil::binPath("kelmorvane");
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ClientProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The exit code, or -1 when it ended by a signal or did not end within a minute.
    int waitForExit() {
        int status = 0;
        bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void terminate() { kill(pid, SIGTERM); }

private:
    pid_t pid = -1;
};

class KelmorvaneClientWindowTest : public ::testing::Test {
protected:
    testutil::TempDir dir;
    testutil::Xvfb xvfb;

    void SetUp() override {
        ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
        ASSERT_NE(testutil::lavapipeManifest(), "") << "Mesa's lavapipe driver is not installed";
        // Every window test runs under the validation layer.
        testutil::writeFile(dir.file("kelmorvane-client.conf"), "validationLayers=on\n");
    }
    // Vulkan validation was on and reported nothing at warning level or
    // above; nothing else logged an error.
    void expectCleanValidatedLog() {
        std::string text = log();
        EXPECT_NE(text.find("[INFO] Enabling Vulkan validation layers."), std::string::npos);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_EQ(line.find("] [WARN] [Vulkan]"), std::string::npos) << line;
            EXPECT_EQ(line.find("] [ERROR] "), std::string::npos) << line;
        }
    }
    std::string log() { return testutil::readFile(dir.file("kelmorvane-client.log")); }
    bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }
    std::string output() { return testutil::readFile(dir.file("out.txt")); }
};

const std::string windowTitle = "Kelmorvane 0.0.35";

// Waits until the client's window is shown and the loading screen has handed
// over to the main menu, storing the window; the test stops if either fails.
#define WAIT_FOR_MAIN_MENU(x, window)                                                                         \
    ASSERT_TRUE((x).isOpen());                                                                                \
    ASSERT_TRUE(waitFor([&] { return ((window) = (x).findViewableWindow(windowTitle)) != 0; })) << output(); \
    ASSERT_TRUE(waitFor([&] { return logHas("Preloading complete."); })) << output()

TEST_F(KelmorvaneClientWindowTest, ShowsWindowRunsLoopAndEndsOnSigterm) {
    ClientProcess client(xvfb.display(), dir.path().string());
    XClient x(xvfb.display());
    Window window = 0;
    // The loading screen draws frames and hands over to the main menu.
    WAIT_FOR_MAIN_MENU(x, window);
    // Hundreds of frames of the main menu under the validation layer.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    // F10 on the window: the next presented frame becomes a screenshot.
    x.pressKey(window, XK_F10);
    EXPECT_TRUE(waitFor([&] { return logHas("Screenshot saved to 'screenshots/screenshot-"); })) << output();

    client.terminate();
    EXPECT_EQ(client.waitForExit(), 0) << output();
    EXPECT_TRUE(logHas("[INFO] Build version: 0.0.35"));
    EXPECT_FALSE(std::filesystem::is_empty(dir.path() / "screenshots"));
    expectCleanValidatedLog();
}

TEST_F(KelmorvaneClientWindowTest, EndsWhenWindowIsClosed) {
    ClientProcess client(xvfb.display(), dir.path().string());
    XClient x(xvfb.display());
    Window window = 0;
    WAIT_FOR_MAIN_MENU(x, window);
    x.requestClose(window);
    EXPECT_EQ(client.waitForExit(), 0) << output();
    EXPECT_TRUE(logHas("Selected 'quit' from main menu!"));
    EXPECT_TRUE(logHas("[INFO] Build version: 0.0.35"));
    expectCleanValidatedLog();
}

TEST(KelmorvaneClientNoDisplayTest, RunReturnsOne) {
    testutil::TempDir dir;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    testutil::ProcessResult result = testutil::runProgram("kelmorvane", {}, dir.path().string());
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(testutil::readFile(dir.file("kelmorvane-client.log")).find("Build version: 0.0.35"), std::string::npos);
}

} // namespace
