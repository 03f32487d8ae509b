#include <optional>

#include "core/KelmorvaneServer.h"
#include "platform/EndGameOnInterrupt.h"

int main(int argc, char** argv) {
    // Serving, Ctrl+C and SIGTERM end the server through its loop from the
    // start, its start-up included: the loop then runs no pass and the server
    // shuts down in order. The set-up (--init) keeps their default action.
    std::optional<platform::EndGameOnInterrupt> interrupts;
    if (argc <= 1) interrupts.emplace();
    kelmorvane = std::make_unique<KelmorvaneServer>();
    return kelmorvane->start(argc, argv);
}
