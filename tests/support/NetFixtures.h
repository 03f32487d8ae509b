#pragma once
// Connections for tests: a messenger whose messages are kept in a list, and
// worlds of hand-placed blocks for both ends of a server connection.
#include <memory>
#include <string>
#include <vector>

#include "net/Messenger.h"
#include "net/NetMessages.h"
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

// The chunks a recording client was sent since the last look, in order, by
// their corners: the offsets in chunks from the minimum of `box`.
inline std::vector<World::Position> sentChunkCorners(RecordingMessenger& client, const BoundingBox<cint<int>>& box) {
    std::vector<World::Position> corners;
    NetMessages::ChunkData data;
    for (const NetMessage& m : client.take())
        if (m.type == Protocol::MessageType::ChunkData && NetMessages::readChunkData(m.payload, data))
            corners.emplace_back(box.minX + 16 * data.offset[0], box.minY + 16 * data.offset[1],
                                 box.minZ + 16 * data.offset[2]);
    return corners;
}

using ServerBlockWorld = LocalBlockWorld<ServerWorld>;
using RemoteBlockWorld = BlockCellWorld<RemoteWorld>;

} // namespace testutil
