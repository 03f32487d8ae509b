#pragma once
// What one machine side sees of a data cable network: the machines at the
// other ends and the four on/off channels they send.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Flags.h"
#include "core/Side.h"
#include "serial/SerialCodec.h"

class Machine;

class DataLink {
public:
    enum class Channel : uint8_t { Channel0 = 0, Channel1 = 1, Channel2 = 2, Channel3 = 3 };
    using Channels = Flags<Channel, uint8_t>;
    struct Endpoint {
        std::weak_ptr<Machine> machine;
        Side side{0};
    };

    DataLink() = default;
    explicit DataLink(std::vector<Endpoint> endpoints) : endpoints(std::move(endpoints)) {}

    // The link in front of the machine's side; the empty link when none.
    static std::shared_ptr<DataLink> get(Machine& machine, Side side);
    // Adds the channels of every endpoint that sends toward the network:
    // its output side faces it, or it uses one side for both.
    void combineStates(Channels& channels) const;
    const std::vector<Endpoint>& getEndpoints() const { return endpoints; }

    static const std::shared_ptr<DataLink> dummyLink;

private:
    std::vector<Endpoint> endpoints;
};

// One byte; a number above 3 is no channel, and decoding it fails instead of
// handing on a value that would shift past the channel set.
template<>
struct SerialCodec<DataLink::Channel> : BoundedEnumSerialCodec<DataLink::Channel, 3> {};
