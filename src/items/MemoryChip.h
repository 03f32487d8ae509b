#pragma once
// Carries a machine's copied settings and a colour chosen by the panel that
// saved them. A chip is empty while its settings name no block.
//
// State: the settings' encoding, then the colour's four bytes (red, green,
// blue, alpha). No two chip states are ever equal, so chips never merge.
#include <string>

#include "core/RGBABytes.h"
#include "items/StatefulItem.h"
#include "machines/MachineConfig.h"

struct MemoryChipState {
    MachineConfig config;
    RGBABytes color;
    bool operator==(const MemoryChipState&) const { return false; }
};

template<>
struct SerialCodec<MemoryChipState> {
    static constexpr size_t minSize = SerialCodec<MachineConfig>::minSize + 4;
    static void encode(std::vector<uint8_t>& out, const MemoryChipState& state);
    // 0 when the settings do not read or fewer than 4 bytes follow them.
    static size_t decode(const uint8_t* data, size_t length, MemoryChipState& state);
};

class MemoryChip : public StatefulItem<MemoryChipState> {
public:
    explicit MemoryChip(std::string name);

    // The stack's settings become a copy of `config` and `color`.
    void save(ItemStack& stack, const MachineConfig& config, RGBABytes color) const;
    // The stack's settings (a fresh, empty state is given to a stack without one).
    const MachineConfig& getConfig(ItemStack& stack) const;
    RGBABytes getColor(const ItemStack& stack) const { return state(stack).color; }
    bool isEmpty(const ItemStack& stack) const { return state(stack).config.blockName.empty(); }
    // The configured machine's display name, read without giving the stack a state.
    const std::string& getConfiguredName(const ItemStack& stack) const { return state(stack).config.displayName; }
    // The configured machine's block name (empty for an empty chip), read the same way.
    const std::string& getConfiguredBlock(const ItemStack& stack) const { return state(stack).config.blockName; }

    std::string getDisplayName(const ItemStack& stack) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;
};
