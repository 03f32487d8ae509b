#pragma once
// What /proc tells of another process: its memory figures and CPU time.
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace benchutil {

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The figure of /proc/<pid>/status named `key` ("VmHWM:", "VmRSS:"), in kB.
inline double statusKilobytes(pid_t pid, const std::string& key) {
    std::string status = fileText("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find(key);
    return at == std::string::npos ? 0 : std::stod(status.substr(at + key.size()));
}

// The same in MiB.
inline double statusMegabytes(pid_t pid, const std::string& key) { return statusKilobytes(pid, key) / 1024.0; }

// CPU seconds the process has used so far.
inline double cpuSecondsOf(pid_t pid) {
    std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) system = std::stod(field);
    }
    return (user + system) / double(sysconf(_SC_CLK_TCK));
}

} // namespace benchutil
