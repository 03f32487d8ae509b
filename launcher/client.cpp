#include "core/KelmorvaneClient.h"
#include "platform/EndGameOnInterrupt.h"

int main(int argc, char** argv) {
    // Ctrl+C and SIGTERM end the client through its loop at any moment, its
    // start-up and shutdown included: the loop then runs no pass (or ends
    // after the current one) and the client ends as when its window is closed.
    platform::EndGameOnInterrupt interrupts;
    kelmorvane = std::make_unique<KelmorvaneClient>();
    return kelmorvane->start(argc, argv);
}
