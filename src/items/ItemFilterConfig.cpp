/*
 * Turns filter settings into an object that matches stacks, and moves the settings to and from
 * bytes, type first and stack list after it.
 */
#include "items/ItemFilterConfig.h"

#include "items/CompleteItemFilter.h"
#include "items/InvertedItemFilter.h"
#include "items/ItemFilterByStack.h"
#include "serial/SerialContainers.h"

std::unique_ptr<ItemFilter> ItemFilterConfig::toFilter() const {
    switch (type) {
    case FilterType::All:
        return std::make_unique<CompleteItemFilter>();
    case FilterType::AllExcept:
        return std::make_unique<InvertedItemFilter>(std::make_unique<ItemFilterByStack>(stacks));
    default:
        return std::make_unique<ItemFilterByStack>(stacks);
    }
}

void SerialCodec<ItemFilterConfig>::encode(std::vector<uint8_t>& out, const ItemFilterConfig& config) {
    serializeInto(out, static_cast<uint8_t>(config.type), config.stacks);
}

size_t SerialCodec<ItemFilterConfig>::decode(const uint8_t* data, size_t length, ItemFilterConfig& config) {
    if (length == 0)
        return 0;
    config.type = static_cast<FilterType>(data[0]);
    // The list starts one byte in, so that byte is added back below. A result of 0 can only mean
    // failure, since even an empty list uses its count bytes.
    size_t used = SerialCodec<std::vector<ItemStack>>::decode(data + 1, length - 1, config.stacks);
    return used ? 1 + used : 0;
}
