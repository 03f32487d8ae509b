/*
 * Keeps the blocking request away from the drawing thread. The worker puts its result into a queue
 * as a command, and update runs that command on the screen's own thread, where changing screens
 * belongs. Leaving early does not cancel the request; only its answer is dropped.
 */
#include "screens/RegisteringDisplay.h"

#include <thread>

#include "gui/Center.h"
#include "gui/widgets/Label.h"
#include "net/ClientLogin.h"
#include "render/Material.h"
#include "screens/MessageDisplay.h"

RegisteringDisplay::RegisteringDisplay(std::string userName, std::string password, std::string server)
    : handoff(std::make_shared<Handoff>()) {
    setWidget(new Center(new Label("Registering...", {1, 1, 1, 1})));
    // The closure owns its strings and a share of the handoff and uses nothing of the screen, so
    // it can be detached and outlive it.
    std::thread([handoff = handoff, userName = std::move(userName), password = std::move(password),
                 server = std::move(server)] {
        RegistrationOutcome outcome = registerOnServer(server, userName, password);
        if (handoff->screenGone.load()) return;
        handoff->queue.add([outcome](RegisteringDisplay&) {
            finish(outcome.accepted ? Material::accept : Material::alert, outcome.title, outcome.text);
        });
    }).detach();
}

RegisteringDisplay::~RegisteringDisplay() { handoff->screenGone.store(true); }

void RegisteringDisplay::update() {
    WidgetDisplay::update();
    // Comes last because the queued command may replace this screen.
    handoff->queue.processAllCommands(*this);
}

void RegisteringDisplay::finish(Material& icon, const std::string& title, const std::string& text) {
    Display::setCurrent<MessageDisplay>(icon, title, text);
}
