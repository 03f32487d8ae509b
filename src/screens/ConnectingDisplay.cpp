/*
 * Logs in to a server without holding up the screen. The constructor starts a detached worker that
 * makes the connection, the result travels back as a command in the shared handoff queue, and
 * update runs that command, which picks the next screen. The handoff is held by shared pointer
 * because the worker can outlive the screen.
 */
#include "screens/ConnectingDisplay.h"

#include <thread>

#include "entities/Player.h"
#include "gui/Center.h"
#include "gui/widgets/Label.h"
#include "net/Authenticator.h"
#include "net/ClientLogin.h"
#include "net/RemoteWorld.h"
#include "net/Socket.h"
#include "render/Material.h"
#include "screens/LoginDisplay.h"
#include "screens/MessageDisplay.h"
#include "screens/WorldDisplay.h"

ConnectingDisplay::ConnectingDisplay(std::shared_ptr<Authenticator> authenticator, std::string address)
    : authenticator(std::move(authenticator)), address(std::move(address)), handoff(std::make_shared<Handoff>()) {
    setWidget(new Center(new Label("Connecting...", {1, 1, 1, 1})));
    // The worker captures shared pointers and a copy of the address, not this, since it may still
    // run when the screen is destroyed. The members are named through this-> because the
    // constructor's parameters of the same names have already been moved from.
    std::thread([handoff = handoff, authenticator = this->authenticator, address = this->address] {
        auto outcome = std::make_shared<LoginOutcome>(connectToServer(address, *authenticator));
        if (handoff->screenGone.load()) {
            // Nobody will take the connection any more.
            if (outcome->kind == LoginOutcome::Kind::Connected) closeSocket(outcome->connection.socket);
            return;
        }
        // Queued rather than called, so that onOutcome runs on the thread that calls update and
        // not on the worker.
        handoff->queue.add([outcome](ConnectingDisplay& screen) { screen.onOutcome(*outcome); });
    }).detach();
}

ConnectingDisplay::~ConnectingDisplay() { handoff->screenGone.store(true); }

void ConnectingDisplay::update() {
    WidgetDisplay::update();
    // Comes last because the command may release this screen through setCurrent; no member is
    // touched after it.
    handoff->queue.processAllCommands(*this);
}

void ConnectingDisplay::error(const std::string& title, const std::string& text) {
    Display::setCurrent<MessageDisplay>(Material::alert, title, text);
}

void ConnectingDisplay::onOutcome(LoginOutcome& outcome) {
    switch (outcome.kind) {
    case LoginOutcome::Kind::Connected: {
        auto world = std::make_shared<RemoteWorld>(outcome.connection);
        std::shared_ptr<Player> player = world->getOurPlayer();
        Display::setCurrent<WorldDisplay>(world, player); // releases this screen
        return;
    }
    case LoginOutcome::Kind::LoginScreen:
        // setCurrent builds the new screen before it replaces the old one, so the address is still
        // valid while it is being passed on.
        Display::setCurrent<LoginDisplay>(outcome.text, address, authenticator->getUserName());
        return;
    case LoginOutcome::Kind::Message: error(outcome.title, outcome.text); return;
    }
}
