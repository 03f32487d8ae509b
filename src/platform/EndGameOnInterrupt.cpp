#include "platform/EndGameOnInterrupt.h"

#include "core/Log.h"

namespace platform {

namespace {
void (*volatile interruptAction)() = nullptr;
void onInterrupt(int) {
    if (interruptAction) interruptAction();
    else endGame();
}
} // namespace

EndGameOnInterrupt::EndGameOnInterrupt(void (*onSignal)()) {
    interruptAction = onSignal;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // A signal the process was started with ignored (a background job of a
    // script) stays ignored.
    sigaction(SIGINT, nullptr, &previousInterrupt);
    sigaction(SIGTERM, nullptr, &previousTerminate);
    if (previousInterrupt.sa_handler != SIG_IGN) sigaction(SIGINT, &action, nullptr);
    if (previousTerminate.sa_handler != SIG_IGN) sigaction(SIGTERM, &action, nullptr);
}

EndGameOnInterrupt::~EndGameOnInterrupt() {
    sigaction(SIGTERM, &previousTerminate, nullptr);
    sigaction(SIGINT, &previousInterrupt, nullptr);
    interruptAction = nullptr;
}

} // namespace platform
