/*
 * Measures one server from a detached thread that fills a state block shared with the owning
 * object. The thread connects, exchanges greetings, reads a 32-byte motto and records either the
 * results or an error. Storing `done` comes last and publishes the other fields, so the results
 * are meaningful once getState has left InProgress.
 */
#include "net/Pinger.h"

#include <cstring>
#include <thread>

#include "net/Protocol.h"
#include "net/Socket.h"
#include "platform/Clock.h"

namespace pinger_detail {

void ping(const std::string& address, Pinger::PingState& state) {
    std::string error;
    uint64_t socket = connectSocket(address, error);
    if (socket != invalidSocket) {
        // The clock starts once connected, so the time leaves out connecting but includes reading
        // the motto.
        uint64_t start = platform::steadyMillis();
        state.resolvedAddr = getSocketRemoteAddr(socket);
        Protocol::GreetingHeader hello(Protocol::ClientGreetingCode::Ping);
        Protocol::GreetingHeader answer;
        char motto[32];
        if (!writeSocket(socket, reinterpret_cast<const char*>(&hello), sizeof hello) ||
            !readSocket(socket, reinterpret_cast<char*>(&answer), sizeof answer)) {
            error = "Connection interrupted.";
        } else if (!answer.isValid() || answer.code != static_cast<uint8_t>(Protocol::ServerGreetingCode::PingAnswer)) {
            error = "Invalid server greeting.";
        } else if (!readSocket(socket, motto, sizeof motto)) {
            error = "Connection interrupted.";
        } else {
            state.timeMS = static_cast<uint32_t>(platform::steadyMillis() - start);
            // A motto may fill all 32 bytes without a terminator, hence the bounded length.
            state.motto.assign(motto, strnlen(motto, sizeof motto));
            state.serverVersion = answer.getVersion();
        }
        closeSocket(socket);
    }
    state.error = std::move(error);
    state.done.store(true);
}

} // namespace pinger_detail

Pinger::Pinger(std::string address) : state(std::make_shared<PingState>()), address(std::move(address)) {
    // The thread has its own copy of the address and its own share of the state, so it may outlive
    // the pinger.
    std::thread([shared = state, copy = this->address] { pinger_detail::ping(copy, *shared); }).detach();
}

Pinger::State Pinger::getState() const {
    if (!state->done.load()) return State::InProgress;
    return state->error.empty() ? State::Answered : State::Failed;
}
