#pragma once
// Runs the client half of the login on a worker thread while it shows
// "Connecting...", then replaces itself by the in-game screen of the remote
// world, by a message screen, or by the log-in form when the server no
// longer takes the remembered session.
#include <atomic>
#include <memory>
#include <string>

#include "core/CommandQueue.h"
#include "screens/WidgetDisplay.h"

class Authenticator;
struct LoginOutcome;

class ConnectingDisplay : public WidgetDisplay {
public:
    ConnectingDisplay(std::shared_ptr<Authenticator> authenticator, std::string address);
    ~ConnectingDisplay() override;

    // Runs the worker's result, which replaces this screen.
    void update() override;
    // A message screen with the alert icon in place of this one.
    static void error(const std::string& title, const std::string& text);

    const std::shared_ptr<Authenticator>& getAuthenticator() const { return authenticator; }
    const std::string& getAddress() const { return address; }

    // What the worker shares with the screen: its result goes into the queue
    // only while the screen is there.
    struct Handoff {
        CommandQueue<ConnectingDisplay> queue;
        std::atomic<bool> screenGone{false};
    };

private:
    void onOutcome(LoginOutcome& outcome);

    std::shared_ptr<Authenticator> authenticator;
    std::string address;
    std::shared_ptr<Handoff> handoff;
};
