#pragma once
// While one lives on a thread, a stack decoded there whose state does not
// read is reported to it instead of the log: bytes that came from a peer
// say what the peer sent, and the host counts them with the peer's other
// refused requests. Reports nest; the innermost takes the line.
#include <functional>
#include <string>

class StackDecodeReport {
public:
    explicit StackDecodeReport(std::function<void(const std::string&)> report);
    ~StackDecodeReport();
    StackDecodeReport(const StackDecodeReport&) = delete;
    StackDecodeReport& operator=(const StackDecodeReport&) = delete;

    // To the thread's innermost report, or to the log at warning level.
    static void warn(const std::string& line);

private:
    std::function<void(const std::string&)> report;
    StackDecodeReport* outer;
};
