#pragma once
// An opaque byte string carried as the last value of a message or record (the
// arguments or result of a remote call, the body of a player message). Its
// form is its bytes without a length, so it takes all that remain.
#include "serial/SerialCodec.h"

struct NestedPayload {
    std::vector<uint8_t> bytes;

    bool operator==(const NestedPayload&) const = default;
};

template<>
struct SerialCodec<NestedPayload> {
    static constexpr size_t minSize = 1;
    static constexpr bool isTail = true;

    static void encode(std::vector<uint8_t>& out, const NestedPayload& value) {
        out.insert(out.end(), value.bytes.begin(), value.bytes.end());
    }
    // Takes the whole range; an empty range gives an empty payload and 0, so a
    // list that ends in a payload fails when nothing is left for it.
    static size_t decode(const uint8_t* data, size_t length, NestedPayload& value) {
        if (length == 0) {
            value.bytes.clear();
            return 0;
        }
        value.bytes.assign(data, data + length);
        return length;
    }
};
