#pragma once
// While an object lives, SIGINT and SIGTERM end the session through endGame
// instead of ending the process. Only a loop that watches `running` (the
// client's frame loop, the server's loop) creates one, so that Ctrl+C, `kill`
// or `timeout` still stop everything else at once. The actions in place
// before come back when the object ends.
#include <csignal>

namespace platform {

class EndGameOnInterrupt {
public:
    // `action` runs in the signal handler in place of endGame, so it may
    // only do what a handler may (set a lock-free atomic flag).
    explicit EndGameOnInterrupt(void (*action)() = nullptr);
    ~EndGameOnInterrupt();
    EndGameOnInterrupt(const EndGameOnInterrupt&) = delete;
    EndGameOnInterrupt& operator=(const EndGameOnInterrupt&) = delete;

private:
    struct sigaction previousInterrupt {};
    struct sigaction previousTerminate {};
};

} // namespace platform
