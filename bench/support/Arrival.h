#pragma once
// A simulated player that logs in at spawn and reads every frame on its own
// thread, noting the chunks of its view it was sent; it asks for its view
// distances once and sends a keep-alive every 1.5 s, nothing else. While
// watching, it notes the longest gap between two state messages of one entity.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "net/Frame.h"
#include "platform/Clock.h"

#include "ServerBench.h"
#include "SimulatedClient.h"

namespace benchutil {

class Arrival {
public:
    // The player p<index>, asking for the view distances given.
    Arrival(int index, uint8_t horizontal, uint8_t vertical)
        : client(playerName(index)), viewHorizontal(horizontal), viewVertical(vertical) {}
    ~Arrival() { stop(); }

    bool logIn(const std::string& address) {
        started = platform::steadyMillis();
        return client.logIn(address, [this] { run(); });
    }
    void stop() { client.stop(); }
    // Milliseconds from the login's start until the whole view had come; 0 while it has not.
    uint64_t wholeAfter() const { return whole.load(); }
    bool dropped() const { return ended.load() && whole.load() == 0; }
    // Whether the server closed the connection.
    bool lost() const { return ended.load(); }
    // The entity whose state messages are timed from now on.
    void watch(uint64_t id) {
        ownId.store(id);
        lastOwn.store(0);
        longestGap.store(0);
        watching.store(true);
    }
    // The longest gap between two of them since watch().
    uint64_t endWatch() {
        watching.store(false);
        return longestGap.load();
    }
    // The chunks of the view it was last given.
    uint64_t viewVolume() const { return volume.load(); }

private:
    using Corner = std::tuple<int32_t, int32_t, int32_t>;

    void run() {
        client.send(plainFrame(Protocol::MessageType::SetClientPrefs, {viewHorizontal, viewVertical}));
        const uint64_t socket = client.connection();
        uint64_t lastKeepAlive = platform::steadyMillis();
        Protocol::MessageType type;
        std::vector<uint8_t> payload;
        while (!client.stopping()) {
            const uint64_t now = platform::steadyMillis();
            if (now - lastKeepAlive > 1500) {
                lastKeepAlive = now;
                client.send(plainFrame(Protocol::MessageType::KeepAlive, {0}));
            }
            pollfd entry{static_cast<int>(socket), POLLIN, 0};
            if (poll(&entry, 1, 100) <= 0) continue;
            if (Frame::read(socket, type, payload) != Frame::ReadResult::Ok) {
                ended.store(true);
                return;
            }
            if (type == Protocol::MessageType::EntityMessage && payload.size() >= 8 && watching.load()) {
                uint64_t id;
                std::memcpy(&id, payload.data(), 8);
                if (id == ownId.load()) {
                    const uint64_t at = platform::steadyMillis(), last = lastOwn.exchange(at);
                    if (last != 0) longestGap.store(std::max(longestGap.load(), at - last));
                }
                continue;
            }
            if (!takeChunkMessage(type, payload)) continue;
            const uint64_t chunks = uint64_t(box[3] - box[0]) / 16 * uint64_t(box[4] - box[1]) / 16 *
                                    uint64_t(box[5] - box[2]) / 16;
            volume.store(chunks);
            if (whole.load() == 0 && chunks > 0 && inBox == chunks)
                whole.store(std::max<uint64_t>(1, platform::steadyMillis() - started));
        }
    }
    // The view's box (its corners, in blocks) or one of its chunks (its
    // corner in chunks from the box's); false for any other message.
    bool takeChunkMessage(Protocol::MessageType type, const std::vector<uint8_t>& payload) {
        if (type == Protocol::MessageType::VisibleChunkBox && payload.size() >= 24) {
            std::memcpy(box, payload.data(), 24);
            inBox = 0;
            for (const Corner& c : received)
                if (holds(c)) ++inBox;
            return true;
        }
        if (type == Protocol::MessageType::ChunkData && payload.size() >= 3) {
            const Corner c{box[0] + 16 * payload[0], box[1] + 16 * payload[1], box[2] + 16 * payload[2]};
            if (received.insert(c).second && holds(c)) ++inBox;
            return true;
        }
        return false;
    }
    bool holds(const Corner& c) const {
        return std::get<0>(c) >= box[0] && std::get<0>(c) < box[3] && std::get<1>(c) >= box[1] &&
               std::get<1>(c) < box[4] && std::get<2>(c) >= box[2] && std::get<2>(c) < box[5];
    }

    SimulatedClient client;
    const uint8_t viewHorizontal, viewVertical;
    uint64_t started = 0;
    std::atomic<bool> ended{false}, watching{false};
    std::atomic<uint64_t> whole{0}, ownId{0}, lastOwn{0}, longestGap{0}, volume{0};
    int32_t box[6] = {0, 0, 0, 0, 0, 0};
    std::set<Corner> received;
    uint64_t inBox = 0;
};

} // namespace benchutil
