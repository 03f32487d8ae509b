#include "controllers/ControllerChannel.h"

#include "World/LocalWorld.h"
#include "controllers/Controller.h"
#include "controllers/ControllerRegistry.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "net/Messenger.h"

ControllerChannel::ControllerChannel(Player& player, uint8_t id) : id(id), player(player) {}

ControllerChannel::~ControllerChannel() = default;

Controller& ControllerChannel::attach(const std::string& controllerId, uint16_t newStamp) {
    // The old controller goes first, without onDetached.
    controller = controllerRegistry.createController(*this, controllerId);
    if (!controller) crash(formatString("Attempted to attach an invalid controller ID: $+", controllerId));
    stamp = newStamp;
    if (const std::shared_ptr<Messenger>& messenger = player.getMessenger())
        messenger->sendSerial(Protocol::MessageType::AttachController, id, stamp, controllerId);
    return *controller;
}

void ControllerChannel::closeController() {
    if (!controller) return;
    if (auto* local = dynamic_cast<LocalWorld*>(&player.getWorld())) controller->onDetached(*local);
    controller.reset();
}

void ControllerChannel::detach() {
    closeController();
    if (const std::shared_ptr<Messenger>& messenger = player.getMessenger())
        messenger->sendSerial(Protocol::MessageType::DetachController, id);
}

void ControllerChannel::update() {
    if (controller) controller->update();
}

void ControllerChannel::onClosedByClient(uint16_t closedStamp) {
    if (closedStamp != stamp) return;
    closeController();
}
