/*
 * Turns a machine's copied settings into bytes and back, with the four fields in the same order
 * both ways.
 */
#include "machines/MachineConfig.h"

#include "serial/SerialContainers.h"

void SerialCodec<MachineConfig>::encode(std::vector<uint8_t>& out, const MachineConfig& config) {
    serializeInto(out, config.blockName, config.displayName, config.stacks, config.componentConfigs);
}

size_t SerialCodec<MachineConfig>::decode(const uint8_t* data, size_t length, MachineConfig& config) {
    // Decoding goes into a local, so a failed read leaves the caller's config untouched.
    MachineConfig read;
    size_t used = deserialize(data, length, read.blockName, read.displayName, read.stacks, read.componentConfigs);
    if (used == 0) return 0;
    config = std::move(read);
    return used;
}
