/*
 * Writes and reads an extraction context as mode number, next slot and store name.
 */
#include "panels/ExtractionContext.h"

ExtractionContext ExtractionContext::defaultCtx;

void SerialCodec<ExtractionContext>::encode(std::vector<uint8_t>& out, const ExtractionContext& context) {
    serializeInto(out, static_cast<uint32_t>(context.mode), context.nextSlot, context.storeName);
}

size_t SerialCodec<ExtractionContext>::decode(const uint8_t* data, size_t length, ExtractionContext& context) {
    uint32_t mode = 0;
    size_t used = deserialize(data, length, mode, context.nextSlot, context.storeName);
    // A result of zero leaves the mode untouched; otherwise the number is stored even if it names
    // no mode.
    if (used)
        context.mode = static_cast<ExtractionContext::Mode>(mode);
    return used;
}
