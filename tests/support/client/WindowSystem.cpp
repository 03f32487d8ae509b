#include "support/client/WindowSystem.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/Sdl.h"
#include "support/BuildPaths.h"
#include "support/WaitScale.h"

namespace testutil {

const std::string& lavapipeManifest() {
    static const std::string path = [] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/share/vulkan/icd.d", error)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("lvp_icd", 0) == 0) return entry.path().string();
        }
        return std::string();
    }();
    return path;
}

bool waitFor(const std::function<bool()>& condition) {
    // Generous: on a loaded machine the client starts under the sanitizers,
    // a software renderer and the validation layer.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120) * testutil::waitScale();
    // Soon again at first, as most waits end within a frame or two of the client, which draws on
    // while the test sleeps; then every 50 ms.
    auto pause = std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return condition();
}

Xvfb::Xvfb(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
        // The server ends with the process that started it (also one that
        // crashes on purpose in a death test) and holds none of its pipes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        int keep = fcntl(fds[1], F_DUPFD, 3);
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != keep) close(fd);
        }
        fds[1] = keep;
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Each frame of the software Vulkan driver reaches the server as one image request of several
        // megabytes. glibc would map and unmap the server's buffer for it at every frame, so that the page
        // faults cost the server more than the frame itself; in the heap, kept between frames, it costs a
        // thirtieth.
        setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456", 1);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name = ":" + number;
}

Xvfb::~Xvfb() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

void setWindowEnvironment(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("VK_ICD_FILENAMES", lavapipeManifest().c_str(), 1);
    setenv("KELMORVANE_ASSETS_DIR", KELMORVANE_GENERATED_ASSETS, 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
}

bool startWindowSystem() {
    static std::unique_ptr<Xvfb> server;
    static bool started = false;
    if (!server) {
        // As large as the largest window a test asks for: the pointer reaches only where the screen is.
        server = std::make_unique<Xvfb>(1920, 1080);
        if (server->display().empty() || lavapipeManifest().empty()) return false;
        setWindowEnvironment(server->display());
        // In this process the validation layer also checks the synchronisation
        // between commands. What it and the driver leave allocated at exit is
        // reported against their libraries, which therefore stay loaded when
        // the loader lets go of them (see lsan.supp).
        setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 1);
        dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        started = sdl::initVideo();
        // SDL lets go of the display before the server ends with the process.
        if (started) std::atexit([] { sdl::quit(); });
    }
    return started;
}

} // namespace testutil

#if defined(__SANITIZE_THREAD__)
// The validation layer and the driver synchronise their own threads in ways
// ThreadSanitizer does not see (they are not built for it); our code stays checked.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libVkLayer_khronos_validation.so\n"
           "race:libvulkan_lvp.so\n";
}
#endif
