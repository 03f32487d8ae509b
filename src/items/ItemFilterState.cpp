/*
 * Keeps settings, the filter built from them and a change count in step: an edit changes the
 * settings, then calls rebuild.
 */
#include "items/ItemFilterState.h"

#include "items/CompleteItemFilter.h"

ItemFilterState::ItemFilterState() : filter(std::make_unique<CompleteItemFilter>()) {}

void ItemFilterState::rebuild() {
    // Destroys the previous filter, so a reference got from getFilter does not outlive the next
    // edit.
    filter = config.toFilter();
    ++changeCount;
}

bool ItemFilterState::addItemFilter(const ItemStack& stack) {
    std::vector<uint8_t> bytes;
    SerialCodec<ItemFilterConfig>::encode(bytes, config);
    // The stack is written behind the present settings. As the list's count has a fixed width, the
    // size equals that of the grown list.
    SerialCodec<ItemStack>::encode(bytes, stack);
    if (bytes.size() > maxEncodedSize)
        return false;
    config.stacks.push_back(stack);
    rebuild();
    return true;
}

void ItemFilterState::removeItemFilter(int index) {
    if (index < 0 || static_cast<size_t>(index) >= config.stacks.size())
        return;
    config.stacks.erase(config.stacks.begin() + index);
    rebuild();
}

void ItemFilterState::setFilterType(FilterType type) {
    config.type = type;
    rebuild();
}

void SerialCodec<ItemFilterState>::encode(std::vector<uint8_t>& out, const ItemFilterState& state) {
    SerialCodec<ItemFilterConfig>::encode(out, state.config);
}

size_t SerialCodec<ItemFilterState>::decode(const uint8_t* data, size_t length, ItemFilterState& state) {
    size_t used = SerialCodec<ItemFilterConfig>::decode(data, length, state.config);
    state.rebuild();
    return used;
}
