#pragma once
// Connections for tests: a messenger whose messages are kept in a list, and
// worlds of hand-placed blocks for both ends of a server connection.
#include <memory>
#include <string>
#include <vector>

#include "net/Messenger.h"
#include "net/RemoteWorld.h"
#include "net/ServerWorld.h"
#include "support/EntityFixtures.h"

namespace testutil {

struct NetMessage {
    Protocol::MessageType type;
    std::vector<uint8_t> payload;
};

// A messenger whose messages land in `sent`.
struct RecordingMessenger {
    std::vector<NetMessage> sent;
    std::shared_ptr<Messenger> messenger = std::make_shared<Messenger>(
        [this](Protocol::MessageType type, std::vector<uint8_t> payload) {
            sent.push_back({type, std::move(payload)});
        });

    std::vector<NetMessage> take() { return std::exchange(sent, {}); }
};

using ServerBlockWorld = LocalBlockWorld<ServerWorld>;
using RemoteBlockWorld = BlockCellWorld<RemoteWorld>;

} // namespace testutil
