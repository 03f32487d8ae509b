#pragma once
// A machine's copied settings, carried on memory chips: the block type they
// belong to (empty: the machine offered nothing to copy), its display name,
// the stacks they refer to and one byte string per owner (the empty key for
// the machine kind, a component's tag name for that component).
//
// Form: block name, display name (each bytes and 0x00), u32 stack count and
// the stacks, u32 entry count and per entry key, 0x00, u32 length, bytes.
#include <map>
#include <string>
#include <vector>

#include "items/ItemStack.h"
#include "serial/SerialCodec.h"

class MachineConfig {
public:
    std::string blockName;
    std::string displayName;
    std::vector<ItemStack> stacks;
    std::map<std::string, std::vector<uint8_t>> componentConfigs;
};

template <>
struct SerialCodec<MachineConfig> {
    static constexpr size_t minSize = 10;
    static void encode(std::vector<uint8_t>& out, const MachineConfig& config);
    // All four fields or nothing: 0 when one does not read.
    static size_t decode(const uint8_t* data, size_t length, MachineConfig& config);
};
