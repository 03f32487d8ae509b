#pragma once
// Asks one server, in the background, whether it answers: its round-trip
// time for the greeting, its build version and its motto. The screens poll
// the state each frame.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Version.h"

class Pinger {
public:
    enum class State : uint8_t { InProgress = 0, Failed = 1, Answered = 2 };

    // Shared by the pinger and its thread; written by the thread until
    // `done` is set, read by the owner only after.
    struct PingState {
        std::atomic<bool> done{false};
        std::string error;
        std::string motto;
        std::string resolvedAddr = "IP not resolved.";
        Version serverVersion{};
        uint32_t timeMS = 0;
    };

    // Starts the ping on a detached thread of its own.
    explicit Pinger(std::string address);
    // Releases this pinger's share only; a ping in progress finishes alone.
    ~Pinger() = default;

    State getState() const;
    const std::string& getError() const { return state->error; }
    const std::string& getMotto() const { return state->motto; }
    const std::string& getResolvedAddr() const { return state->resolvedAddr; }
    Version getServerVersion() const { return state->serverVersion; }
    uint32_t getTimeMS() const { return state->timeMS; }
    const std::string& getAddress() const { return address; }

private:
    std::shared_ptr<PingState> state;
    std::string address;
};
