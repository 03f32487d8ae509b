#pragma once
// An item extractor's setting and cursor: how it picks the slot to take
// from, where its alternating search goes on, and which of the machine's
// extraction stores it uses (empty: the first one).
// Encoding: u32 mode, u32 nextSlot, storeName and 00.
#include <cstdint>
#include <string>

#include "serial/SerialCodec.h"

struct ExtractionContext {
    enum class Mode : uint32_t {
        FirstNonEmpty = 0, // "First non-empty slot"
        Alternating = 1,   // "Alternating slots"
    };

    Mode mode = Mode::FirstNonEmpty;
    // Mode 1: the slot the next search starts at.
    uint32_t nextSlot = 0;
    std::string storeName;

    // For callers that keep no cursor of their own.
    static ExtractionContext defaultCtx;
};

template<>
struct SerialCodec<ExtractionContext> {
    static constexpr size_t minSize = 9;
    static void encode(std::vector<uint8_t>& out, const ExtractionContext& context);
    static size_t decode(const uint8_t* data, size_t length, ExtractionContext& context);
};

// Four bytes; a value that names no mode still decodes (the extractor then
// starts from the first non-empty slot).
template<>
struct SerialCodec<ExtractionContext::Mode> : EnumSerialCodec<ExtractionContext::Mode, uint32_t> {};
