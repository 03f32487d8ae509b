/*
 * Lets glm vectors be encoded and decoded like other values by handing their components to
 * serializeInto and deserialize.
 */
#pragma once
// Codecs of glm vectors: the components x, y (and z) one after another, each
// in its own form.
#include <glm/fwd.hpp>

#include "serial/SerialCodec.h"

template<glm::length_t L, typename C, glm::qualifier Q>
struct SerialCodec<glm::vec<L, C, Q>> {
    static_assert(L == 2 || L == 3, "only 2- and 3-component vectors have a codec");
    static constexpr size_t minSize = L * serialMinSize<C>();
    // A size above L * sizeof(C) means padding, as when an aligned vector of three floats takes 16
    // bytes instead of 12; its memory then differs from the encoded form, so it does not count as
    // raw.
    static constexpr bool isRaw = serialIsRaw<C>() && serialMinSize<C>() == sizeof(C) &&
                                  sizeof(glm::vec<L, C, Q>) == L * sizeof(C) &&
                                  std::is_trivially_copyable_v<glm::vec<L, C, Q>>;

    static void encode(std::vector<uint8_t>& out, const glm::vec<L, C, Q>& value) {
        if constexpr (L == 2)
            serializeInto(out, value.x, value.y);
        else
            serializeInto(out, value.x, value.y, value.z);
    }
    static size_t decode(const uint8_t* data, size_t length, glm::vec<L, C, Q>& value) {
        if constexpr (L == 2)
            return deserialize(data, length, value.x, value.y);
        else
            return deserialize(data, length, value.x, value.y, value.z);
    }
};
