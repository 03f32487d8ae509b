#pragma once
// What one machine side sees of a data cable network: the four on/off
// channels the machines on it send.
#include <cstdint>

#include "core/Flags.h"

class DataLink {
public:
    enum class Channel : uint8_t { Channel0 = 0, Channel1 = 1, Channel2 = 2, Channel3 = 3 };
    using Channels = Flags<Channel, uint8_t>;
};
