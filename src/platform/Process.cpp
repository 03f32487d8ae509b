/*
 * Small independent wrappers around Linux and glibc calls that act on the whole process or the
 * calling thread. Most report failure through their result or not at all, while randomBytes calls
 * crash.
 */
#include "platform/Process.h"

#include <malloc.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "core/Log.h"

namespace platform {

void installSignalHandlers() { std::signal(SIGPIPE, SIG_IGN); }

int startSocketLibrary() { return 0; }

void randomBytes(void* buffer, unsigned long size) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until the buffer is full.
        ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            crash(formatString("Failed to read the kernel's random source: $+", std::strerror(errno)));
        }
        out += got;
        size -= static_cast<unsigned long>(got);
    }
}

std::string executablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

void returnFreeMemory() { malloc_trim(0); }

void boundAllocatorRetention() {
    // Setting these explicitly also switches off glibc's automatic adjustment of both thresholds.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
}

bool lowerThreadPriority() {
    // On Linux a thread's nice value is its own, set through its thread id.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19) == 0;
}

} // namespace platform
