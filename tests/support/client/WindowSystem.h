#pragma once
// A window system for tests that open windows: a private Xvfb display and
// Mesa's software Vulkan driver as the only device.
#include <functional>
#include <string>

namespace testutil {

// Mesa's lavapipe driver manifest; empty when it is not installed.
const std::string& lavapipeManifest();

// Polls until the condition holds or two minutes have passed: often at first, then every 50 ms.
bool waitFor(const std::function<bool()>& condition);

// An Xvfb server on a display number it chose itself, ended with the object.
class Xvfb {
public:
    // A screen of the size, in pixels.
    explicit Xvfb(int width = 1024, int height = 768);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    // ":N", or empty when the server did not start.
    const std::string& display() const { return name; }

private:
    std::string name;
    int pid = -1;
};

// Sets the environment a child process needs to open windows on the display
// with lavapipe alone, showing the generated asset tree.
void setWindowEnvironment(const std::string& display);

// This process's own display, a 1920 × 1080 screen, started on the first call and ended with the
// process, with the environment set, the validation layer's synchronisation
// checks on and SDL's video running on it; false when that failed.
bool startWindowSystem();

} // namespace testutil
