// The client program in a real window: Xvfb as the display, Mesa's software
// Vulkan driver as the device, OpenAL's null backend as the sound.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "core/Bitmap.h"
#include "support/client/ScreenLayout.h"
// After gtest and the engine's headers, whose names X11's macros (None) would clash with. X11 names its
// connection type Display, as the engine names its screens' base class: here it is XlibDisplay.
#define Display XlibDisplay
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#undef Display
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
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

    // The pointer to a position of the window (window pixels), as a user moves it.
    void moveMouse(Window window, int x, int y) {
        XWarpPointer(connection, 0L, window, 0, 0, 0, 0, x, y);
        XFlush(connection);
    }
    // A press and release of the left button where the pointer is.
    void click(Window window, int x, int y) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.display = connection;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow(connection);
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.button = Button1;
            event.xbutton.same_screen = True;
            XSendEvent(connection, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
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

    // Counts the frames presented to the window, each one damaging it, until
    // there are `wanted` or a few minutes have passed; returns the count.
    int countFrames(Window window, int wanted) {
        int eventBase = 0, errorBase = 0;
        if (!XDamageQueryExtension(connection, &eventBase, &errorBase)) return 0;
        Damage damage = XDamageCreate(connection, window, XDamageReportNonEmpty);
        int frames = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (frames < wanted && std::chrono::steady_clock::now() < deadline) {
            if (!XPending(connection)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            XEvent event;
            XNextEvent(connection, &event);
            if (event.type != eventBase + XDamageNotify) continue;
            ++frames;
            // Reported again at the next frame's drawing.
            XDamageSubtract(connection, damage, 0, 0);
        }
        XDamageDestroy(connection, damage);
        XFlush(connection);
        return frames;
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

    XlibDisplay* connection;
};

// The path of a library this process has loaded whose file name begins with
// the prefix; empty when there is none.
std::string loadedLibrary(const std::string& prefix) {
    struct Search {
        std::string prefix, path;
    } search{prefix, ""};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (std::filesystem::path(path).filename().string().rfind(s->prefix, 0) == 0) s->path = path;
            return s->path.empty() ? 0 : 1;
        },
        &search);
    return search.path;
}

// Under the address sanitizer the client's leak check at exit reports what
// the Vulkan driver leaves allocated against its library (see lsan.supp),
// which therefore must still be mapped then, not unloaded with the instance:
// the child preloads it, after the sanitizer's runtime, which must come first.
void keepDriversLoaded() {
    std::string asan = loadedLibrary("libasan.so");
    if (asan.empty()) return;
    std::string preload = asan;
    for (const char* library : {"libvulkan_lvp.so"}) {
        for (const char* folder : {"/usr/lib/x86_64-linux-gnu/", "/usr/lib/"}) {
            std::string path = std::string(folder) + library;
            if (std::filesystem::exists(path)) {
                preload += " " + path;
                break;
            }
        }
    }
    setenv("LD_PRELOAD", preload.c_str(), 1);
}

// Where the client finds its assets.
enum class ClientAssets { FromEnvironment, Unnamed };

// The client program, started in a folder of the test.
class ClientProcess {
public:
    ClientProcess(const std::string& display, const std::string& cwd,
                  ClientAssets assets = ClientAssets::FromEnvironment) {
        pid = fork();
        if (pid == 0) {
            if (chdir(cwd.c_str()) != 0) _exit(127);
            testutil::setWindowEnvironment(display);
            if (assets == ClientAssets::Unnamed) unsetenv("KELMORVANE_ASSETS_DIR");
            setenv("ALSOFT_DRIVERS", "null", 1);
            keepDriversLoaded();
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
    void sendSignal(int signal) { kill(pid, signal); }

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
    EXPECT_GE(x.countFrames(window, 300), 300) << output();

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

// A screenshot of the client's window and checks of its pixels in GUI
// regions (one GUI pixel is 4 x 4 window pixels).
struct Shot {
    Bitmap image;
    glm::ivec2 guiSize() const { return glm::ivec2(image.getSize()) / 4; }
    glm::ivec3 at(int x, int y) const {
        const uint8_t* p = image.data() + (static_cast<size_t>(y) * image.getSize().x + x) * 4;
        return {p[0], p[1], p[2]};
    }
    // The colour as the sRGB window shows it.
    static glm::ivec3 shown(glm::vec4 color) {
        auto encode = [](float c) {
            float s = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
            return static_cast<int>(std::lround(std::clamp(s, 0.0f, 1.0f) * 255.0f));
        };
        return {encode(color.r), encode(color.g), encode(color.b)};
    }
    static bool near(glm::ivec3 a, glm::ivec3 b) { return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::ivec3(2))); }
    // Window pixels of the GUI rectangle showing the colour.
    int count(glm::ivec2 position, glm::ivec2 size, glm::vec4 color) const {
        int found = 0;
        for (int y = position.y * 4; y < (position.y + size.y) * 4 && y < static_cast<int>(image.getSize().y); ++y)
            for (int x = position.x * 4; x < (position.x + size.x) * 4 && x < static_cast<int>(image.getSize().x); ++x)
                found += near(at(x, y), shown(color));
        return found;
    }
    // The share of the image's opaque pixels shown as they are at its place, for its best frame.
    double match(const testutil::ScreenLayout::Image& logo) const {
        double best = 0;
        for (const std::vector<uint8_t>& frame : logo.frames) {
            int opaque = 0, same = 0;
            for (int y = 0; y < logo.size.y; ++y)
                for (int x = 0; x < logo.size.x; ++x) {
                    const uint8_t* p = frame.data() + (static_cast<size_t>(y) * logo.size.x + x) * 4;
                    if (p[3] != 255) continue;
                    ++opaque;
                    same += near(at((logo.position.x + x) * 4 + 1, (logo.position.y + y) * 4 + 1), {p[0], p[1], p[2]});
                }
            if (opaque > 0) best = std::max(best, static_cast<double>(same) / opaque);
        }
        return best;
    }
};

class KelmorvaneClientScreensTest : public KelmorvaneClientWindowTest {
protected:
    // F10, then the screenshot the client saves of its next frame.
    std::optional<Shot> screenshot(XClient& x, Window window) {
        const std::string marker = "Screenshot saved to '";
        size_t before = 0;
        for (size_t at = 0; (at = log().find(marker, at)) != std::string::npos; ++at) ++before;
        x.pressKey(window, XK_F10);
        std::string path;
        bool saved = waitFor([&] {
            std::string text = log();
            size_t count = 0, at = 0, last = std::string::npos;
            for (; (at = text.find(marker, at)) != std::string::npos; ++at) {
                ++count;
                last = at;
            }
            if (count <= before) return false;
            size_t start = last + marker.size();
            path = text.substr(start, text.find('\'', start) - start);
            return true;
        });
        if (!saved) return std::nullopt;
        std::optional<Bitmap> image = Bitmap::fromFile((dir.path() / path).string());
        if (!image) return std::nullopt;
        return Shot{std::move(*image)};
    }
    // Clicks the middle of a text the layout shows; the mouse stays there.
    // Returns its GUI position.
    glm::ivec2 clickOn(XClient& x, Window window, const testutil::ScreenLayout::Text& text) {
        glm::ivec2 gui = text.position + text.size / 2;
        glm::ivec2 at = gui * 4 + 2;
        x.moveMouse(window, at.x, at.y);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        x.click(window, at.x, at.y);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return gui;
    }
    // The main menu as the screenshot shows it: the logo, the version and a button.
    void expectMainMenu(const Shot& shot) {
        testutil::ScreenLayout menu = testutil::layoutOf(testutil::ShownScreen::MainMenu, shot.guiSize());
        ASSERT_TRUE(menu.logo);
        EXPECT_GT(shot.match(*menu.logo), 0.9);
        auto version = menu.find("0.0.35");
        ASSERT_TRUE(version);
        EXPECT_GT(shot.count(version->position, version->size, version->color), 16);
        auto credits = menu.find("Credits");
        ASSERT_TRUE(credits);
        EXPECT_GT(shot.count(credits->position, credits->size, {1, 1, 1, 1}), 16); // the caption
        auto face = menu.solidAround(credits->position);
        ASSERT_TRUE(face);
        // The face's left edge, beside the icon and the caption.
        EXPECT_GT(shot.count(face->position + glm::ivec2(1, 1), {1, face->size.y - 2}, face->color), 16);
    }
};

TEST_F(KelmorvaneClientScreensTest, MainMenuOpensCreditsAndReturns) {
    ClientProcess client(xvfb.display(), dir.path().string());
    XClient x(xvfb.display());
    Window window = 0;
    WAIT_FOR_MAIN_MENU(x, window);
    // The loading screen's summary with its counts, logged once.
    for (const char* line : {"  Load time:             ", "  Blocks:                ", "  World types:           "})
        EXPECT_TRUE(logHas(line)) << line;
    // The atlas palette reached the GPU: at least the air voxel.
    EXPECT_FALSE(logHas("  Voxels in palette:     0\n")) << output();
    EXPECT_TRUE(logHas("  Voxels in palette:     ")) << output();
    // The buttons' faces fade in.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::optional<Shot> menuShot = screenshot(x, window);
    ASSERT_TRUE(menuShot) << output();
    expectMainMenu(*menuShot);

    testutil::ScreenLayout menu = testutil::layoutOf(testutil::ShownScreen::MainMenu, menuShot->guiSize());
    glm::ivec2 mouse = clickOn(x, window, *menu.find("Credits"));
    std::optional<Shot> creditsShot = screenshot(x, window);
    ASSERT_TRUE(creditsShot) << output();
    // The screen opened under the still mouse draws the cursor where the mouse is.
    EXPECT_GT(creditsShot->match(testutil::cursorAt(mouse)), 0.9);
    testutil::ScreenLayout credits = testutil::layoutOf(testutil::ShownScreen::Credits, creditsShot->guiSize());
    auto title = credits.find("Credits & Acknowledgements");
    ASSERT_TRUE(title);
    EXPECT_GT(creditsShot->count(title->position, title->size, {1, 1, 1, 1}), 16);
    auto back = credits.find("Back");
    ASSERT_TRUE(back);
    EXPECT_GT(creditsShot->count(back->position, back->size, {1, 1, 1, 1}), 16);

    mouse = clickOn(x, window, *back);
    std::optional<Shot> again = screenshot(x, window);
    ASSERT_TRUE(again) << output();
    expectMainMenu(*again);
    EXPECT_GT(again->match(testutil::cursorAt(mouse)), 0.9);

    x.requestClose(window);
    EXPECT_EQ(client.waitForExit(), 0) << output();
    EXPECT_TRUE(logHas("Selected 'quit' from main menu!"));
    expectCleanValidatedLog();
}

// Started from a folder without assets and without KELMORVANE_ASSETS_DIR, as
// a user starts an installed program: the tree beside the program's folder.
TEST_F(KelmorvaneClientWindowTest, StartedElsewhereFindsTheAssetsBesideTheProgram) {
    ASSERT_FALSE(std::filesystem::exists(dir.path() / "assets"));
    ClientProcess client(xvfb.display(), dir.path().string(), ClientAssets::Unnamed);
    XClient x(xvfb.display());
    Window window = 0;
    WAIT_FOR_MAIN_MENU(x, window);
    const std::string text = log(), marker = "Assets directory: ";
    const size_t at = text.find(marker);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string used = text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
    const std::filesystem::path beside =
        std::filesystem::path(testutil::binPath("kelmorvane")).parent_path() / ".." / "assets";
    std::error_code error;
    EXPECT_TRUE(std::filesystem::path(used).is_absolute()) << used;
    EXPECT_TRUE(std::filesystem::equivalent(used, beside, error)) << used;
    x.requestClose(window);
    EXPECT_EQ(client.waitForExit(), 0) << output();
    expectCleanValidatedLog();
}

// The client stopped at a moment of its start-up or loading, by the signals a
// user sends or by closing the window, ends as after the main menu: exit
// code 0, nothing reported, the sanitizers silent.
struct StopWhileLoading {
    const char* name;
    // The log line after which the client is stopped; empty: once the window shows.
    const char* after;
    int signal; // 0: the window is closed
};

void PrintTo(const StopWhileLoading& stop, std::ostream* out) { *out << stop.name; }

class KelmorvaneClientStopWhileLoadingTest : public KelmorvaneClientWindowTest,
                                             public ::testing::WithParamInterface<StopWhileLoading> {};

TEST_P(KelmorvaneClientStopWhileLoadingTest, EndsWithZero) {
    const StopWhileLoading& stop = GetParam();
    ClientProcess client(xvfb.display(), dir.path().string());
    XClient x(xvfb.display());
    ASSERT_TRUE(x.isOpen());
    Window window = 0;
    if (*stop.after) {
        ASSERT_TRUE(waitFor([&] { return logHas(stop.after); })) << output();
    }
    if (!*stop.after || stop.signal == 0) {
        ASSERT_TRUE(waitFor([&] { return (window = x.findViewableWindow(windowTitle)) != 0; })) << output();
    }
    if (stop.signal) client.sendSignal(stop.signal);
    else x.requestClose(window);
    EXPECT_EQ(client.waitForExit(), 0) << output();
    std::string text = output();
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error"})
        EXPECT_EQ(text.find(report), std::string::npos) << text;
    std::istringstream lines(log());
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.find("] [WARN] [Vulkan]"), std::string::npos) << line;
        EXPECT_EQ(line.find("] [ERROR] "), std::string::npos) << line;
        EXPECT_EQ(line.find("] [CRASH] "), std::string::npos) << line;
    }
}

const StopWhileLoading stopsWhileLoading[] = {
    {"SigtermAtStartUp", "Build version: ", SIGTERM},
    {"SigtermWhenTheWindowShows", "", SIGTERM},
    {"CtrlCDuringTheImages", "Loading material 'ironIngot' ...", SIGINT},
    {"SigtermDuringTheSounds", "Loading sound 'fire' ...", SIGTERM},
    {"WindowClosedDuringTheSounds", "Loading sound 'rockBreak' ...", 0},
    {"SigtermDuringTheBlocks", "Loading font 'counter'...", SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Moments, KelmorvaneClientStopWhileLoadingTest, ::testing::ValuesIn(stopsWhileLoading),
                         [](const ::testing::TestParamInfo<StopWhileLoading>& info) { return info.param.name; });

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

// X11's macros named like plain words, undefined so that they do not reach the
// sources compiled after this one in the same unit.
#undef Always
#undef Below
#undef Bool
#undef False
#undef None
#undef Status
#undef Success
#undef True
