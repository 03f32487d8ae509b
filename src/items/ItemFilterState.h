#pragma once
// A machine's editable filter: the settings, the filter built from them
// (rebuilt on every change, so it always reflects them) and a change count
// that panel proxies watch to push new settings.
//
// The list is capped: settings are saved and sent to panels whole, so a
// stack that would take their encoding past maxEncodedSize is refused.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "items/ItemFilterConfig.h"

class ItemFilterState {
public:
    static constexpr size_t maxEncodedSize = 16 * 1024;

    ItemFilterState();

    const ItemFilterConfig& getConfig() const { return config; }
    const ItemFilter& getFilter() const { return *filter; }
    uint64_t getChangeCount() const { return changeCount; }

    // Appends a copy of the stack; false (nothing changes) when the settings
    // would no longer fit their limit.
    bool addItemFilter(const ItemStack& stack);
    // Removes the stack at the index; an index outside the list changes nothing.
    void removeItemFilter(int index);
    // Also counts as a change when the type is the same.
    void setFilterType(FilterType type);

private:
    friend struct SerialCodec<ItemFilterState>;

    void rebuild();

    ItemFilterConfig config;
    std::unique_ptr<ItemFilter> filter;
    uint64_t changeCount = 0;
};

// The settings' encoding. Decoding rebuilds the filter and counts a change
// whether or not it succeeds.
template<>
struct SerialCodec<ItemFilterState> {
    static constexpr size_t minSize = 5;
    static void encode(std::vector<uint8_t>& out, const ItemFilterState& state);
    static size_t decode(const uint8_t* data, size_t length, ItemFilterState& state);
};
