#pragma once
// Codecs of the core value types, kept out of their own headers, which are
// included nearly everywhere. Include this where such values are encoded.
//   cint            the 32- or 64-bit value, little-endian
//   fixed           the raw 64-bit value (the number times 2^32)
//   Side            the face number as 32 bits; only 0 to 5 decode
//   RGBABytes       red, green, blue, alpha
//   BoundingBox over cint<int>   the six values in member order, 24 bytes
#include "core/BoundingBox.h"
#include "core/RGBABytes.h"
#include "core/Side.h"
#include "core/cint.h"
#include "core/fixed.h"
#include "serial/SerialCodec.h"

template <typename T>
struct SerialCodec<cint<T>> {
    static constexpr size_t minSize = sizeof(T);
    static constexpr bool isRaw = IntSerialCodec<T>::isRaw && sizeof(cint<T>) == sizeof(T);

    static void encode(std::vector<uint8_t>& out, cint<T> value) { IntSerialCodec<T>::encode(out, value); }
    static size_t decode(const uint8_t* data, size_t length, cint<T>& value) {
        T read;
        size_t used = IntSerialCodec<T>::decode(data, length, read);
        if (used) value = read;
        return used;
    }
};

template <>
struct SerialCodec<fixed> {
    static constexpr size_t minSize = 8;
    static constexpr bool isRaw = IntSerialCodec<long long>::isRaw && sizeof(fixed) == 8;

    static void encode(std::vector<uint8_t>& out, fixed value) { IntSerialCodec<long long>::encode(out, value.getRaw()); }
    static size_t decode(const uint8_t* data, size_t length, fixed& value) {
        long long raw;
        size_t used = IntSerialCodec<long long>::decode(data, length, raw);
        if (used) value = fixed::fromRaw(raw);
        return used;
    }
};

template <>
struct SerialCodec<Side> {
    static constexpr size_t minSize = 4;

    static void encode(std::vector<uint8_t>& out, Side value) { IntSerialCodec<int>::encode(out, value.asNumber()); }
    // A number outside 0 to 5 is no face: decoding it fails instead of handing
    // the caller a value that indexes past every per-face table.
    static size_t decode(const uint8_t* data, size_t length, Side& value) {
        int number;
        if (!IntSerialCodec<int>::decode(data, length, number) || number < 0 || number > 5) return 0;
        value = Side(number);
        return 4;
    }
};

template <>
struct SerialCodec<RGBABytes> : PlainSerialCodec<RGBABytes, 4> {};

template <>
struct SerialCodec<BoundingBox<cint<int>>> {
    static constexpr size_t minSize = 24;

    static void encode(std::vector<uint8_t>& out, const BoundingBox<cint<int>>& box) {
        serializeInto(out, box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ);
    }
    // Fewer than 24 bytes fail without touching the box.
    static size_t decode(const uint8_t* data, size_t length, BoundingBox<cint<int>>& box) {
        if (length < minSize) return 0;
        return deserialize(data, length, box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ);
    }
};
