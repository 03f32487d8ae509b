#pragma once
// Codecs of composite values: counted containers, fixed-size arrays, bit sets,
// optionals and shared pointers. Counted containers open with a u32 count of
// elements (of key/value pairs for maps); an optional opens with 00 (empty) or
// FF (a value follows); arrays, bit sets and shared pointers write no framing.
//
// A count read from the input never reserves more than the remaining bytes can
// hold, and lists, maps and sets allocate only for elements actually read, so a
// damaged or hostile count costs nothing.
#include <array>
#include <bitset>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "serial/SerialCodec.h"

namespace serial_detail {

[[noreturn]] void crashOnEmptyPointer();

inline constexpr uint32_t vectorCountLimit = 0x80000000u;

template<typename T>
inline constexpr bool isElement = !serialIsTail<T>();

inline size_t decodeCount(const uint8_t* data, size_t length, uint32_t& count) {
    return IntSerialCodec<uint32_t>::decode(data, length, count);
}

// Counted containers whose elements are read one after another (list, map, set):
// `add` decodes one element from (data, length) into the container and returns
// the bytes used, 0 on failure.
template<typename Add>
inline size_t decodeElements(const uint8_t* data, size_t length, uint32_t count, Add&& add) {
    size_t used = 4;
    for (uint32_t k = 0; k < count; ++k) {
        size_t left = length - used;
        size_t n = add(data + used, left);
        if (n == 0 || n > left)
            return 0;
        used += n;
    }
    return used;
}

template<typename Map>
struct MapSerialCodec {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    static constexpr size_t minSize = 4;

    static_assert(!serialIsTail<K>() && !serialIsTail<V>(), "a NestedPayload cannot be a container element");

    static void encode(std::vector<uint8_t>& out, const Map& value) {
        IntSerialCodec<uint32_t>::encode(out, static_cast<uint32_t>(value.size()));
        for (const auto& [key, mapped] : value)
            serializeInto(out, key, mapped);
    }
    // Merges into the destination: a key read twice keeps the later value,
    // entries whose keys are not in the data stay.
    static size_t decode(const uint8_t* data, size_t length, Map& value) {
        uint32_t count;
        if (!decodeCount(data, length, count))
            return 0;
        return decodeElements(data, length, count, [&value](const uint8_t* at, size_t left) -> size_t {
            K key{};
            V mapped{};
            size_t n = deserialize(at, left, key, mapped);
            if (n)
                value.insert_or_assign(std::move(key), std::move(mapped));
            return n;
        });
    }
};

} // namespace serial_detail

// Vector: count (below 2^31), then the elements. Decoded aside and swapped in
// only once every element has been read, so a failure leaves the destination
// as it was.
template<typename T, typename A>
struct SerialCodec<std::vector<T, A>> {
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no codec");
    static_assert(serial_detail::isElement<T>, "a NestedPayload cannot be a container element");
    static constexpr size_t minSize = 4;
    static constexpr bool rawElements =
        serialIsRaw<T>() && serialMinSize<T>() == sizeof(T) && std::is_trivially_copyable_v<T>;

    static void encode(std::vector<uint8_t>& out, const std::vector<T, A>& value) {
        IntSerialCodec<uint32_t>::encode(out, static_cast<uint32_t>(value.size()));
        if constexpr (rawElements) {
            if (!value.empty())
                serial_detail::append(out, value.data(), value.size() * sizeof(T));
        } else {
            for (const T& element : value)
                SerialCodec<T>::encode(out, element);
        }
    }
    static size_t decode(const uint8_t* data, size_t length, std::vector<T, A>& value) {
        uint32_t count;
        if (!serial_detail::decodeCount(data, length, count) || count >= serial_detail::vectorCountLimit)
            return 0;
        size_t left = length - 4;
        if (count > left / serialMinSize<T>())
            return 0;
        if constexpr (rawElements) {
            value.resize(count);
            if (count)
                std::memcpy(static_cast<void*>(value.data()), data + 4, count * sizeof(T));
            return 4 + count * sizeof(T);
        } else {
            std::vector<T, A> fresh;
            fresh.reserve(count);
            size_t used = 4;
            for (uint32_t k = 0; k < count; ++k) {
                fresh.emplace_back();
                if (!serial_detail::decodeNext(data, length, used, fresh.back()))
                    return 0;
            }
            value.swap(fresh);
            return used;
        }
    }
};

// List: count (below 2^31), then the elements from front to back. Decoding
// empties the list and appends each element as it is read; after a failing
// element the list holds the ones before it.
template<typename T, typename A>
struct SerialCodec<std::list<T, A>> {
    static_assert(serial_detail::isElement<T>, "a NestedPayload cannot be a container element");
    static constexpr size_t minSize = 4;

    static void encode(std::vector<uint8_t>& out, const std::list<T, A>& value) {
        IntSerialCodec<uint32_t>::encode(out, static_cast<uint32_t>(value.size()));
        for (const T& element : value)
            SerialCodec<T>::encode(out, element);
    }
    static size_t decode(const uint8_t* data, size_t length, std::list<T, A>& value) {
        uint32_t count;
        if (!serial_detail::decodeCount(data, length, count) || count >= serial_detail::vectorCountLimit)
            return 0;
        value.clear();
        return serial_detail::decodeElements(data, length, count, [&value](const uint8_t* at, size_t left) -> size_t {
            T& element = value.emplace_back();
            size_t n = SerialCodec<T>::decode(at, left, element);
            if (n == 0 || n > left)
                value.pop_back();
            return n;
        });
    }
};

// Maps: count, then each entry as the list (key, value); ordered maps in key
// order, unordered ones in their own order.
template<typename K, typename V, typename C, typename A>
struct SerialCodec<std::map<K, V, C, A>> : serial_detail::MapSerialCodec<std::map<K, V, C, A>> {};
template<typename K, typename V, typename H, typename E, typename A>
struct SerialCodec<std::unordered_map<K, V, H, E, A>>
    : serial_detail::MapSerialCodec<std::unordered_map<K, V, H, E, A>> {};

// Set: count, then the elements in the set's own order. Decoding empties the
// set before anything else; a repeated element is held once.
template<typename T, typename H, typename E, typename A>
struct SerialCodec<std::unordered_set<T, H, E, A>> {
    static_assert(serial_detail::isElement<T>, "a NestedPayload cannot be a container element");
    static constexpr size_t minSize = 4;

    static void encode(std::vector<uint8_t>& out, const std::unordered_set<T, H, E, A>& value) {
        IntSerialCodec<uint32_t>::encode(out, static_cast<uint32_t>(value.size()));
        for (const T& element : value)
            SerialCodec<T>::encode(out, element);
    }
    static size_t decode(const uint8_t* data, size_t length, std::unordered_set<T, H, E, A>& value) {
        value.clear();
        uint32_t count;
        if (!serial_detail::decodeCount(data, length, count))
            return 0;
        return serial_detail::decodeElements(data, length, count, [&value](const uint8_t* at, size_t left) -> size_t {
            T element{};
            size_t n = SerialCodec<T>::decode(at, left, element);
            if (n)
                value.insert(std::move(element));
            return n;
        });
    }
};

// Array: the N elements without a count, decoded in place.
template<typename T, size_t N>
struct SerialCodec<std::array<T, N>> {
    static_assert(N > 0);
    static_assert(serial_detail::isElement<T>, "a NestedPayload cannot be a container element");
    static constexpr size_t minSize = N * serialMinSize<T>();
    static constexpr bool isRaw = serialIsRaw<T>() && serialMinSize<T>() == sizeof(T) &&
                                  std::is_trivially_copyable_v<T> && sizeof(std::array<T, N>) == N * sizeof(T);

    static void encode(std::vector<uint8_t>& out, const std::array<T, N>& value) {
        if constexpr (isRaw) {
            serial_detail::append(out, value.data(), sizeof(value));
        } else {
            for (const T& element : value)
                SerialCodec<T>::encode(out, element);
        }
    }
    static size_t decode(const uint8_t* data, size_t length, std::array<T, N>& value) {
        if constexpr (isRaw) {
            if (length < sizeof(value))
                return 0;
            std::memcpy(static_cast<void*>(value.data()), data, sizeof(value));
            return sizeof(value);
        } else {
            size_t used = 0;
            for (T& element : value)
                if (!serial_detail::decodeNext(data, length, used, element))
                    return 0;
            return used;
        }
    }
};

// Bit set: N / 8 bytes; bit i is bit (i mod 8) of byte i / 8.
template<size_t N>
struct SerialCodec<std::bitset<N>> {
    static_assert(N > 0 && N % 8 == 0);
    static constexpr size_t minSize = N / 8;

    static void encode(std::vector<uint8_t>& out, const std::bitset<N>& value) {
        uint8_t bytes[N / 8] = {};
        for (size_t i = 0; i < N; ++i)
            if (value[i])
                bytes[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        serial_detail::append(out, bytes, N / 8);
    }
    static size_t decode(const uint8_t* data, size_t length, std::bitset<N>& value) {
        if (length < N / 8)
            return 0;
        value.reset();
        for (size_t i = 0; i < N; ++i)
            if (data[i / 8] >> (i % 8) & 1)
                value.set(i);
        return N / 8;
    }
};

// Optional: 00 alone when empty, FF and the value otherwise; any other first
// byte is invalid.
template<typename T>
struct SerialCodec<std::optional<T>> {
    static_assert(serial_detail::isElement<T>, "a NestedPayload cannot be a container element");
    static constexpr size_t minSize = 1;
    static constexpr uint8_t absent = 0x00, present = 0xFF;

    static void encode(std::vector<uint8_t>& out, const std::optional<T>& value) {
        if (!value) {
            out.push_back(absent);
            return;
        }
        out.push_back(present);
        SerialCodec<T>::encode(out, *value);
    }
    static size_t decode(const uint8_t* data, size_t length, std::optional<T>& value) {
        if (length == 0)
            return 0;
        if (data[0] == absent) {
            value.reset();
            return 1;
        }
        if (data[0] != present)
            return 0;
        T& inner = value.emplace();
        size_t n = SerialCodec<T>::decode(data + 1, length - 1, inner);
        if (n == 0 || n > length - 1)
            return 0;
        return 1 + n;
    }
};

// Shared pointer: the object it points to, no marker. Decoding always makes a
// new default object (so a failure leaves the pointer at a partly read one).
template<typename T>
struct SerialCodec<std::shared_ptr<T>> {
    static constexpr size_t minSize = serialMinSize<T>();
    static constexpr bool isTail = serialIsTail<T>();

    static void encode(std::vector<uint8_t>& out, const std::shared_ptr<T>& value) {
        if (!value)
            serial_detail::crashOnEmptyPointer();
        SerialCodec<T>::encode(out, *value);
    }
    static size_t decode(const uint8_t* data, size_t length, std::shared_ptr<T>& value) {
        value = std::make_shared<T>();
        return SerialCodec<T>::decode(data, length, *value);
    }
};
