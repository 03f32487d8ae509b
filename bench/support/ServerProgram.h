#pragma once
// kelmorvane-server (beside this program) in a fresh folder on a free port,
// its output discarded; killed with the object.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/Socket.h"
#include "platform/Clock.h"

#include "ProcessFigures.h"
#include "ScratchFolder.h"
#include "ServerBench.h"
#include "WorkingFolder.h"

namespace benchutil {

class ServerProgram {
public:
    struct Setup {
        // The folder's name before the process id.
        const char* folderPrefix = "";
        // Makes the server's files, run in its folder.
        std::function<void()> prepare;
        // The settings file's lines after the port's, as name=value.
        std::vector<std::pair<const char*, int>> settings;
        // The line of the server's log the start waits for, a minute at most.
        const char* readyLine = "";
        // The server's limit of open descriptors; 0: this process's.
        rlim_t openFiles = 0;
    };

    explicit ServerProgram(const Setup& setup) : scratch(setup.folderPrefix) {
        const std::filesystem::path& folder = scratch.path();
        {
            const WorkingFolder inFolder(folder);
            setup.prepare();
        }
        std::string error;
        uint64_t probe = openListeningSocket("127.0.0.1", 0, error);
        serverPort = getSocketLocalPort(probe);
        closeSocket(probe);
        {
            std::ofstream conf((folder / "kelmorvane-server.conf").string());
            conf << "serverPort=" << serverPort << "\n";
            for (const auto& [name, value] : setup.settings) conf << name << "=" << value << "\n";
        }
        const std::string program =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kelmorvane-server").string();
        serverPid = fork();
        if (serverPid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            if (setup.openFiles != 0) {
                rlimit limit{setup.openFiles, setup.openFiles};
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const uint64_t until = platform::steadyMillis() + 60000;
        while (fileText((folder / "kelmorvane-server.log").string()).find(setup.readyLine) == std::string::npos &&
               platform::steadyMillis() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ServerProgram(const ServerProgram&) = delete;
    ServerProgram& operator=(const ServerProgram&) = delete;
    ~ServerProgram() {
        kill(serverPid, SIGKILL);
        waitpid(serverPid, nullptr, 0);
    }

    // Whether the server still runs (one that has ended is reaped).
    bool alive() const { return waitpid(serverPid, nullptr, WNOHANG) == 0; }
    std::string address() const { return joined("127.0.0.1:", serverPort); }
    const std::filesystem::path& folder() const { return scratch.path(); }
    uint16_t port() const { return serverPort; }
    pid_t pid() const { return serverPid; }

private:
    const ScratchFolder scratch;
    uint16_t serverPort = 0;
    pid_t serverPid = -1;
};

} // namespace benchutil
