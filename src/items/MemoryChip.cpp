/*
 * Stores a machine's settings and a colour in a chip's state and converts that state to and from
 * bytes. The settings come first and have no fixed length here, so decoding needs their byte count
 * to find the colour.
 */
#include "items/MemoryChip.h"

#include "core/ValueCodecs.h"

void SerialCodec<MemoryChipState>::encode(std::vector<uint8_t>& out, const MemoryChipState& state) {
    SerialCodec<MachineConfig>::encode(out, state.config);
    SerialCodec<RGBABytes>::encode(out, state.color);
}

size_t SerialCodec<MemoryChipState>::decode(const uint8_t* data, size_t length, MemoryChipState& state) {
    size_t used = SerialCodec<MachineConfig>::decode(data, length, state.config);
    // Checked before the colour is read, so `data + used` has four bytes behind it: settings of 30
    // bytes need a length of at least 34, and 34 is then returned.
    if (used == 0 || length - used < 4)
        return 0;
    if (SerialCodec<RGBABytes>::decode(data + used, length - used, state.color) != 4)
        return 0;
    return used + 4;
}

MemoryChip::MemoryChip(std::string name) : StatefulItem(std::move(name)) {}

void MemoryChip::save(ItemStack& stack, const MachineConfig& config, RGBABytes color) const {
    MemoryChipState& held = state(stack);
    held.config = config;
    held.color = color;
}

const MachineConfig& MemoryChip::getConfig(ItemStack& stack) const {
    return state(stack).config;
}

std::string MemoryChip::getDisplayName(const ItemStack&) const {
    return "Memory Chip";
}

void MemoryChip::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void MemoryChip::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void MemoryChip::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}
