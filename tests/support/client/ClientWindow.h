#pragma once
// The client program in a real window, driven through X as a user drives it:
// Xvfb as the display, Mesa's software Vulkan driver as the device, OpenAL's
// null backend as the sound. Pointer and key events are real X events; what
// the window shows is read from the screenshots the client saves on F10.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "core/Bitmap.h"
#include "render/GuiScale.h"
#include "support/TestUtil.h"
#include "support/client/ScreenLayout.h"
#include "support/client/ScreenshotFile.h"
#include "support/client/WindowSystem.h"
// After gtest and the engine's headers, whose names X11's macros (None) would clash with. X11 names its
// connection type Display, as the engine names its screens' base class: here it is XlibDisplay. A source
// including this ends with the #undef block of X11's word-like macros (see KelmorvaneClientWindowTest.cpp).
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

namespace testutil {

// The title of the client's window.
inline const std::string clientWindowTitle = "Kelmorvane 0.0.35";

// A screenshot of the client's window and checks of its pixels in GUI
// regions (one GUI pixel is scale() × scale() window pixels, the scale the
// client chose for a window of the screenshot's size).
struct Shot {
    Bitmap image;
    int scale() const { return GuiScale::forWindow(glm::ivec2(image.getSize())); }
    glm::ivec2 guiSize() const { return GuiScale::guiSize(glm::ivec2(image.getSize()), scale()); }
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
        const int s = scale();
        for (int y = position.y * s; y < (position.y + size.y) * s && y < static_cast<int>(image.getSize().y); ++y)
            for (int x = position.x * s; x < (position.x + size.x) * s && x < static_cast<int>(image.getSize().x); ++x)
                found += near(at(x, y), shown(color));
        return found;
    }
    // Of a text the layout shows: the share of its ink shown in its colour,
    // and the share of the rest of its box shown in another colour.
    std::pair<double, double> textMatch(const testutil::ScreenLayout::Text& text) const {
        std::vector<bool> inked(static_cast<size_t>(text.size.x * text.size.y), false);
        int shown = 0;
        for (glm::ivec2 p : text.ink) {
            glm::ivec2 local = p - text.position;
            if (local.x >= 0 && local.y >= 0 && local.x < text.size.x && local.y < text.size.y)
                inked[static_cast<size_t>(local.y * text.size.x + local.x)] = true;
            shown += pixelShows(p, text.color);
        }
        int rest = 0, restOther = 0;
        for (int y = 0; y < text.size.y; ++y)
            for (int x = 0; x < text.size.x; ++x) {
                if (inked[static_cast<size_t>(y * text.size.x + x)]) continue;
                ++rest;
                restOther += !pixelShows(text.position + glm::ivec2(x, y), text.color);
            }
        return {text.ink.empty() ? 0.0 : static_cast<double>(shown) / text.ink.size(),
                rest == 0 ? 1.0 : static_cast<double>(restOther) / rest};
    }
    // The window shows exactly this text where the layout has it.
    bool showsText(const testutil::ScreenLayout::Text& text) const {
        auto [ink, rest] = textMatch(text);
        return ink >= 0.95 && rest >= 0.9;
    }
    // Whether the middle of the GUI pixel shows the colour.
    bool pixelShows(glm::ivec2 gui, glm::vec4 color) const {
        const int x = gui.x * scale() + 1, y = gui.y * scale() + 1;
        if (x < 0 || y < 0 || x >= static_cast<int>(image.getSize().x) || y >= static_cast<int>(image.getSize().y))
            return false;
        return near(at(x, y), shown(color));
    }
    // The share of the image's opaque pixels shown as they are at its place, for its best frame.
    double match(const testutil::ScreenLayout::Image& logo) const {
        double best = 0;
        const int s = scale();
        for (const std::vector<uint8_t>& frame : logo.frames) {
            int opaque = 0, same = 0;
            for (int y = 0; y < logo.size.y; ++y)
                for (int x = 0; x < logo.size.x; ++x) {
                    const uint8_t* p = frame.data() + (static_cast<size_t>(y) * logo.size.x + x) * 4;
                    if (p[3] != 255) continue;
                    ++opaque;
                    same += near(at((logo.position.x + x) * s + 1, (logo.position.y + y) * s + 1), {p[0], p[1], p[2]});
                }
            if (opaque > 0) best = std::max(best, static_cast<double>(same) / opaque);
        }
        return best;
    }
};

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
    // Where the pointer is in the window (window pixels).
    glm::ivec2 pointer(Window window) {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = -1, y = -1;
        unsigned int mask = 0;
        XQueryPointer(connection, window, &root, &child, &rootX, &rootY, &x, &y, &mask);
        return {x, y};
    }
    // A press and release of the left button where the pointer is.
    void click(Window window, int x, int y) { click(window, x, y, Button1); }
    void click(Window window, int x, int y, unsigned int button) {
        sendButton(window, x, y, button, true);
        sendButton(window, x, y, button, false);
    }
    // A press or a release of the button where the pointer is.
    void sendButton(Window window, int x, int y, unsigned int button, bool press) {
        XEvent event{};
        event.xbutton.type = press ? ButtonPress : ButtonRelease;
        event.xbutton.display = connection;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(connection);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
        XSendEvent(connection, window, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
        XFlush(connection);
    }

    // Letters, digits and spaces, one key each (no Shift).
    void typeText(Window window, const std::string& text) {
        for (char c : text) pressKey(window, c == ' ' ? XK_space : static_cast<KeySym>(c));
    }

    // A press or a release of the key alone (a key held between the two).
    void sendKey(Window window, KeySym key, bool press) {
        XEvent event{};
        event.xkey.type = press ? KeyPress : KeyRelease;
        event.xkey.display = connection;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(connection);
        event.xkey.keycode = XKeysymToKeycode(connection, key);
        event.xkey.time = nextKeyTime();
        event.xkey.same_screen = True;
        XSendEvent(connection, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
        XFlush(connection);
    }

    // Returns once the X server has handled every request sent so far: the
    // events sent are in the client's X queue, read by its next pass in one go.
    void sync() { XSync(connection, False); }

    void pressKey(Window window, KeySym key) {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent event{};
            event.xkey.type = type;
            event.xkey.display = connection;
            event.xkey.window = window;
            event.xkey.root = DefaultRootWindow(connection);
            event.xkey.keycode = XKeysymToKeycode(connection, key);
            event.xkey.time = nextKeyTime();
            event.xkey.same_screen = True;
            XSendEvent(connection, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        XFlush(connection);
    }

    // Counts the frames presented to the window, each one damaging it, until
    // there are `wanted` or the time (a few minutes unless given) has passed;
    // returns the count.
    int countFrames(Window window, int wanted,
                    std::chrono::steady_clock::duration limit = std::chrono::minutes(3)) {
        int eventBase = 0, errorBase = 0;
        if (!XDamageQueryExtension(connection, &eventBase, &errorBase)) return 0;
        Damage damage = XDamageCreate(connection, window, XDamageReportNonEmpty);
        int frames = 0;
        auto deadline = std::chrono::steady_clock::now() + limit;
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
    // Each key event 10 ms after the one before, as typed: SDL takes a key's
    // release for the keyboard's auto-repeat when a press of the same key
    // within 2 ms waits behind it, and all events at one time would be that.
    Time nextKeyTime() { return keyTime += 10; }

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
    Time keyTime = 0;
};

// The path of a library this process has loaded whose file name begins with
// the prefix; empty when there is none.
inline std::string loadedLibrary(const std::string& prefix) {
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
inline void keepDriversLoaded() {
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
    // `arguments` follow the program's name; `environment` is set in the
    // client's environment besides the window system's.
    ClientProcess(const std::string& display, const std::string& cwd,
                  ClientAssets assets = ClientAssets::FromEnvironment, std::vector<std::string> arguments = {},
                  std::vector<std::pair<std::string, std::string>> environment = {}) {
        std::string path = testutil::builtProgram("kelmorvane");
        pid = fork();
        if (pid == 0) {
            if (chdir(cwd.c_str()) != 0) _exit(127);
            // As a user starts it from a terminal: a test run as a background job has the interrupt
            // ignored, which the client keeps, and the tests that press Ctrl+C would wait in vain.
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            testutil::setWindowEnvironment(display);
            if (assets == ClientAssets::Unnamed) unsetenv("KELMORVANE_ASSETS_DIR");
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            keepDriversLoaded();
            int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> argv = {path.data()};
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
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

class ClientWindowTest : public ::testing::Test {
protected:
    ClientWindowTest() = default;
    // A display of the size: the client's window is 1600 × 800, and only
    // where the screen is can the pointer go.
    ClientWindowTest(int width, int height) : xvfb(width, height) {}

    testutil::TempDir dir;
    testutil::Xvfb xvfb;

    // The world's passes a test draws with: the cheap ones leave out god rays, anti-aliasing, ambient
    // occlusion, shadows and particles, which the game draws for every pixel of every frame while a
    // test waits; the client's own defaults draw them all.
    enum class Graphics { Cheap, Defaults };
    void SetUp() override {
        ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
        ASSERT_NE(testutil::lavapipeManifest(), "") << "Mesa's lavapipe driver is not installed";
        writeClientSettings(Graphics::Cheap);
    }
    // Every window test runs under the validation layer, and sees the world at a quarter of the
    // window's size two chunks round: on the software renderer a full-size frame of the game takes
    // seconds of a core, and lavapipe's voxel tree cannot hold the default view distance. A test that
    // does not look at the ground may ask for one chunk round, which fogs all of it but makes the
    // world load and save 27 chunks instead of 125.
    void writeClientSettings(Graphics graphics, int viewDistance = 2) {
        std::string text = "validationLayers=on\nframebufferResolution=25\nhorizontalViewDistance=";
        text += std::to_string(viewDistance);
        text += "\nverticalViewDistance=";
        text += std::to_string(viewDistance);
        text += '\n';
        if (graphics == Graphics::Cheap)
            text += "godRaySamples=0\nfxaa=off\nambientOcclusion=off\nshadows=off\nparticleEffects=off\n";
        testutil::writeFile(dir.file("kelmorvane-client.conf"), text);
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
    std::string wholeOutput() { return testutil::readFile(dir.file("out.txt")); }
    // The end of the client's output, for a failure's message: what it did last is what tells why a
    // wait ran out, and a run's log prints only the start of a long message.
    std::string output() {
        const std::string text = wholeOutput();
        size_t start = text.size();
        for (int lines = 0; start > 0 && lines <= 80; --start)
            if (text[start - 1] == '\n') ++lines;
        return start == 0 ? text : "[... the client's output before its last 80 lines ...]\n" + text.substr(start + 1);
    }
public:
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
        std::optional<Bitmap> image = testutil::readScreenshot((dir.path() / path).string());
        if (!image) return std::nullopt;
        return Shot{std::move(*image)};
    }
};

} // namespace testutil

// Waits until the client's window is shown and the loading screen has handed
// over to the main menu, storing the window; the test stops if either fails.
#define WAIT_FOR_MAIN_MENU(x, window)                                                                         \
    ASSERT_TRUE((x).isOpen());                                                                                \
    ASSERT_TRUE(testutil::waitFor([&] { return ((window) = (x).findViewableWindow(testutil::clientWindowTitle)) != 0; })) << output(); \
    ASSERT_TRUE(testutil::waitFor([&] { return logHas("Preloading complete."); })) << output()

