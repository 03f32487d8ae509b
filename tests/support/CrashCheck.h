#pragma once
// Checks on what a body stops with, read from the log's "[CRASH]" line, or
// from the last error line of a refused input's stop.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/TestUtil.h"

namespace testutil {

// The text of the "[CRASH]" line the body stops with; the whole log when
// there is none.
inline std::string crashMessageOf(const std::function<void()>& body) {
    std::string log = crashLogOf(body);
    size_t at = log.find("[CRASH] ");
    return at == std::string::npos ? log : log.substr(at + 8, log.find('\n', at) - at - 8);
}

// Expects the body to stop with a "[CRASH]" line that begins with the message.
inline void expectCrash(const std::function<void()>& body, const std::string& message) {
    std::string log = crashLogOf(body);
    EXPECT_NE(log.find("[CRASH] " + message), std::string::npos) << log;
}

// The text of the last error line of a body that must end with exit code 1,
// as a refused input ends the process; the whole log when there is none.
inline std::string stopMessageOf(const std::function<void()>& body) {
    std::string log = stopLogOf(body);
    size_t at = log.rfind("[ERROR] ");
    return at == std::string::npos ? log : log.substr(at + 8, log.find('\n', at) - at - 8);
}

} // namespace testutil
