#pragma once
// Sends the log to a file of its own for one test and reads back the texts
// of its messages.
#include <sstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "support/TestUtil.h"

namespace testutil {

// The texts of the log's messages that contain `part`, in order.
inline std::vector<std::string> logMessagesWith(const std::string& logPath, const std::string& part) {
    Log::flush();
    std::vector<std::string> found;
    std::istringstream in(readFile(logPath));
    for (std::string line; std::getline(in, line);) {
        size_t text = 0;
        for (int k = 0; k < 3 && text != std::string::npos; ++k) {
            text = line.find("] ", text);
            if (text != std::string::npos) text += 2;
        }
        if (text != std::string::npos && line.find(part, text) != std::string::npos) found.push_back(line.substr(text));
    }
    return found;
}

class LogCapture {
public:
    LogCapture() { Log::init(dir.file("test.log")); }

    // The texts of the messages that contain `part`, in order.
    std::vector<std::string> with(const std::string& part) const { return logMessagesWith(dir.file("test.log"), part); }
    // The whole "[LEVEL] text" part of every line, for level checks.
    std::vector<std::string> lines() const {
        Log::flush();
        std::vector<std::string> all;
        std::istringstream in(readFile(dir.file("test.log")));
        for (std::string line; std::getline(in, line);) {
            // After "[Kelmorvane] [<time>] ".
            size_t level = line.find("] [");
            if (level != std::string::npos) level = line.find("] [", level + 1);
            all.push_back(level == std::string::npos ? line : line.substr(level + 2));
        }
        return all;
    }

private:
    TempDir dir;
};

} // namespace testutil
