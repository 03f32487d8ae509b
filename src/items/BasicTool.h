#pragma once
// A wearing tool (pickaxes, the chisel, axes): it counts its uses on blocks
// that are not diggable by hand and stops digging them when the count
// reaches its limit.
//
// State: the uses so far as a uint32, 0 to the limit; a decoded count above
// the limit fails the state.
#include <cstdint>
#include <string>

#include "items/ITool.h"
#include "items/StatefulItem.h"

struct BasicToolState {
    uint32_t uses = 0;
    bool operator==(const BasicToolState&) const = default;
};

template<>
struct SerialCodec<BasicToolState> {
    static constexpr size_t minSize = 4;
    static void encode(std::vector<uint8_t>& out, const BasicToolState& state) {
        IntSerialCodec<uint32_t>::encode(out, state.uses);
    }
    static size_t decode(const uint8_t* data, size_t length, BasicToolState& state) {
        return IntSerialCodec<uint32_t>::decode(data, length, state.uses);
    }
};

class BasicTool : public StatefulItem<BasicToolState>, public ITool {
public:
    uint32_t getUses(const ItemStack& stack) const { return state(stack).uses; }
    uint32_t getMaxUses() const { return maxUses; }
    const std::string& getIcon() const { return icon; }

    // Breaks the block, counting a use when it is not diggable by hand; the
    // count never passes the limit.
    void harvest(ItemStack& stack, LocalWorld& world, const glm::vec<3, cint<int>>& position) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;

protected:
    BasicTool(std::string name, std::string icon, uint32_t maxUses);

    bool worn(const ItemStack& stack) const { return getUses(stack) >= maxUses; }
    void countUse(ItemStack& stack) const;
    bool acceptsState(const BasicToolState& held) const override { return held.uses <= maxUses; }

    static bool diggableByHand(const Block& block);

private:
    std::string icon;
    uint32_t maxUses;
};
