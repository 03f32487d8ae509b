#pragma once
// A panel or gadget attached to one of a player's controller channels. The
// host and the client each build the same class from the same id; the
// channel carries what passes between the two copies.
#include <cstdint>

class ControllerChannel;
class LocalWorld;
class Player;

class Controller {
public:
    explicit Controller(ControllerChannel& channel);
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    virtual ~Controller();

    // Whether closing the panel now would cut off something the player is
    // doing (the escape key then leaves it open).
    virtual bool isBusy() { return false; }
    // Once per world step while attached.
    virtual void update() {}
    // The host closed it; runs on a local world only, before it is destroyed.
    virtual void onDetached(LocalWorld&) {}

    ControllerChannel& getChannel() const { return channel; }
    Player& getPlayer() const;

private:
    ControllerChannel& channel;
};
