#include "worldgen/GeneratorNode.h"

#include "core/SHA256.h"

uint64_t GeneratorNode::operator[](uint64_t index) const {
    uint8_t message[16];
    for (int k = 0; k < 8; ++k) {
        message[k] = static_cast<uint8_t>(index >> (8 * k));
        message[8 + k] = static_cast<uint8_t>(seed >> (8 * k));
    }
    SHA256 hash;
    hash.feed(message, sizeof message);
    SHA256::Digest digest;
    hash.digest(digest);
    uint64_t value = 0;
    for (int k = 7; k >= 0; --k) value = (value << 8) | digest[k];
    return value;
}
