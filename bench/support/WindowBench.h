#pragma once
// What the benchmarks that open a window share: an Xvfb server of their own
// when no display is set, Mesa's software Vulkan driver, clocks and the
// median-with-spread summary.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KelmorvaneClient.h"
#include "render/GraphicsContext.h"

namespace benchwindow {

// An Xvfb server for the benchmark, ended with it.
struct XServer {
    pid_t pid = -1;
    std::string display;
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c;
        std::string number;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

inline std::string lavapipeManifest() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/vulkan/icd.d", error)) {
        if (entry.path().filename().string().rfind("lvp_icd", 0) == 0) return entry.path().string();
    }
    return {};
}

// Starts an Xvfb server unless DISPLAY is set and picks lavapipe unless a
// driver is named; false (with a message) when no display can be had.
inline bool useSoftwareWindowSystem(std::unique_ptr<XServer>& server) {
    if (!std::getenv("DISPLAY")) {
        server = std::make_unique<XServer>();
        if (server->display.empty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return false;
        }
        setenv("DISPLAY", server->display.c_str(), 1);
    }
    if (!std::getenv("VK_ICD_FILENAMES")) setenv("VK_ICD_FILENAMES", lavapipeManifest().c_str(), 1);
    return true;
}

inline double clockSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Presents the given number of frames in the client loop's way: a pass whose frame slot is still
// being drawn waits for it at most an update step instead of spinning, which on a software driver
// would take a core from the GPU's threads. afterPass runs after every pass.
inline void presentFrames(GraphicsContext& context, int frames, const std::function<void()>& afterPass = {}) {
    for (int presented = 0; presented < frames;) {
        if (context.drawFrame()) ++presented;
        else context.awaitFrameSlot(uint64_t{KelmorvaneClient::updateStep} * 1000000);
        if (afterPass) afterPass();
    }
}

// "median ms (min-max)" of values in seconds.
inline std::string summary(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "%8.3f ms (%.3f-%.3f)", values[values.size() / 2] * 1e3, values.front() * 1e3,
                  values.back() * 1e3);
    return text;
}

} // namespace benchwindow
