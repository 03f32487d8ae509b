#include "controllers/Controller.h"

#include "controllers/ControllerChannel.h"

Controller::Controller(ControllerChannel& channel) : channel(channel) {}

Controller::~Controller() = default;

Player& Controller::getPlayer() const {
    return channel.getPlayer();
}
