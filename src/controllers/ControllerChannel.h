#pragma once
// One of a player's eight numbered slots for a controller: channel 0 holds
// the open panel, channels 1 to 7 the gadgets of equipment slots 0 to 6.
// Every attach carries a 16-bit stamp that the host hands out, so that
// traffic meant for an earlier controller never reaches a later one.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Controller;
class Messenger;
class Player;

class ControllerChannel {
public:
    ControllerChannel(Player& player, uint8_t id);
    ControllerChannel(const ControllerChannel&) = delete;
    ControllerChannel& operator=(const ControllerChannel&) = delete;
    // Destroys the attached controller without onDetached and without a message.
    ~ControllerChannel();

    // Builds the controller registered under the id (an unknown id stops the
    // process), replaces the attached one and takes the stamp. A server's
    // copy of a connected player tells its client (message 14).
    Controller& attach(const std::string& controllerId, uint16_t stamp);
    // Closes and destroys the attached controller (onDetached on a local
    // world). A server's copy of a connected player tells its client
    // (message 15), also when nothing was attached.
    void detach();
    // Once per world step: the controller's update, then, on the host, the
    // close it asked for (with message 15 to a connected client).
    void update();
    // A received remote call or return: only with a controller attached and
    // the present stamp; otherwise dropped.
    void dispatch(uint8_t index, uint16_t callStamp, uint64_t callId, std::span<const uint8_t> arguments);
    void resolve(uint16_t returnStamp, uint64_t callId, std::span<const uint8_t> result);
    // Whether the world gives a peer for the player.
    bool hasPeer() const;
    // Message 16 or 17 to the peer, under the present stamp.
    void remoteCall(uint8_t index, uint64_t callId, const std::vector<uint8_t>& arguments);
    void remoteReturn(uint64_t callId, const std::vector<uint8_t>& result);
    // The client closed its panel: with the present stamp the controller is
    // detached without a message back; otherwise nothing happens.
    void onClosedByClient(uint16_t stamp);

    uint8_t getId() const { return id; }
    uint16_t getStamp() const { return stamp; }
    Controller* getController() const { return controller.get(); }
    Player& getPlayer() const { return player; }

private:
    void closeController();
    std::shared_ptr<Messenger> getPeer() const;

    uint8_t id;
    std::unique_ptr<Controller> controller;
    uint16_t stamp = 0;
    Player& player;
};
