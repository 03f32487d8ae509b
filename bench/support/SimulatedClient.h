#pragma once
// A simulated client's connection: a password login over a real socket, then
// a thread of its own on the simulated players' cores until it is stopped;
// stopping logs out and closes the connection.
#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"

#include "ServerBench.h"

namespace benchutil {

class SimulatedClient {
public:
    // `label` names the client in a failed login's message (empty: its name).
    explicit SimulatedClient(std::string userName, std::string failureLabel = {})
        : name(std::move(userName)), label(failureLabel.empty() ? name : std::move(failureLabel)) {}
    SimulatedClient(const SimulatedClient&) = delete;
    SimulatedClient& operator=(const SimulatedClient&) = delete;
    ~SimulatedClient() { stop(); }

    // Logs in with the password "pw"; once in, `body` runs on the client's thread.
    bool logIn(const std::string& address, std::function<void()> body) {
        PasswordAuthenticator authenticator(name, "pw");
        LoginOutcome outcome = connectToServer(address, authenticator);
        if (outcome.kind != LoginOutcome::Kind::Connected) {
            std::fprintf(stderr, "%s: %s\n", label.c_str(), outcome.text.c_str());
            return false;
        }
        socket = outcome.connection.socket;
        id = outcome.connection.playerId;
        thread = std::thread([this, body = std::move(body)] {
            runOn(playerCores);
            body();
        });
        return true;
    }
    // Ends the thread's body (it watches stopping()), then logs out.
    void stop() {
        stopRequested.store(true);
        if (thread.joinable()) thread.join();
        logOutAndClose(socket);
    }
    bool stopping() const { return stopRequested.load(); }
    void send(const std::vector<uint8_t>& bytes) const { writeAll(socket, bytes); }
    uint64_t connection() const { return socket; }
    // The id of the client's player, as the login reply gave it.
    uint64_t playerId() const { return id; }

    // Reads whatever has come without waiting, into `sink`, adding the bytes
    // to `counted` where given; false once the server has closed the connection.
    bool drain(std::vector<char>& sink, std::atomic<uint64_t>* counted = nullptr) const {
        for (;;) {
            const ssize_t got = recv(static_cast<int>(socket), sink.data(), sink.size(), MSG_DONTWAIT);
            if (got == 0) return false;
            if (got < 0) return true;
            if (counted) *counted += static_cast<uint64_t>(got);
        }
    }

private:
    const std::string name, label;
    uint64_t socket = invalidSocket;
    uint64_t id = 0;
    std::atomic<bool> stopRequested{false};
    std::thread thread;
};

} // namespace benchutil
