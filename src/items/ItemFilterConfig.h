#pragma once
// A filter's plain settings, as saved and sent to panels: a type and a list
// of stacks. Encoding: the type byte, then the stacks as a counted vector.
#include <cstdint>
#include <memory>
#include <vector>

#include "items/ItemFilter.h"
#include "items/ItemStack.h"

enum class FilterType : uint8_t {
    All = 0,       // "Extract all items"
    Only = 1,      // "Extract only these items:"
    AllExcept = 2, // "Extract all items except:"
};

// One byte on the wire; every byte decodes, so a reader checks the range.
template<>
struct SerialCodec<FilterType> : EnumSerialCodec<FilterType, uint8_t> {};

struct ItemFilterConfig {
    FilterType type = FilterType::All;
    std::vector<ItemStack> stacks;

    // All: every stack; AllExcept: every stack no listed one merges from; any
    // other value: the stacks a listed one merges from.
    std::unique_ptr<ItemFilter> toFilter() const;
};

template<>
struct SerialCodec<ItemFilterConfig> {
    static constexpr size_t minSize = 5;
    static void encode(std::vector<uint8_t>& out, const ItemFilterConfig& config);
    // 0 for no bytes or a broken list; the type may already have been taken
    // over then, the list keeps what it held.
    static size_t decode(const uint8_t* data, size_t length, ItemFilterConfig& config);
};
