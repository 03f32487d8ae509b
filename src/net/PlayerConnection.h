#pragma once
// A logged-in player's connection on the server: the receiving thread that
// reads the client's frames and queues each message for the main thread,
// and the main thread's handling of them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/Protocol.h"

class Messenger;
class Player;
class ServerWorld;

// Thread body. Ends at the client's logout, when the player was kicked, or
// when the connection breaks, is silent past the wait limit or sends a
// corrupt frame; then queues the player's removal.
void receivingThread(std::string userName, std::shared_ptr<Player> player);
// What one connection may have waiting for the main thread at once; a client
// that sends more is disconnected with a log line. An honest client sends
// about 64 messages a second.
constexpr size_t maxQueuedMessages = 1024;
constexpr size_t maxQueuedBytes = 4u << 20;
// Connection threads still running: handshakes and receiving threads. A
// connection that stops sending ends its thread within the wait limit.
size_t getRunningConnectionThreads();

// Each connection thread counts itself in when it starts and out when it ends.
void connectionThreadStarted();
void connectionThreadEnded();

// One message from the player's client, on the main thread. Malformed and
// unknown messages draw a protocol error; the connection stays.
void handlePlayerMessage(ServerWorld& world, const std::shared_ptr<Player>& player, Messenger& messenger,
                         Protocol::MessageType type, const std::vector<uint8_t>& payload);
