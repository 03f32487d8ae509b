#pragma once
// The binary codec: every stored file, network message and remote call is a
// sequence of values in this form. No tags, no lengths of its own: writer and
// reader agree on the sequence of types. Multi-byte numbers are little-endian.
//
// Every codec is a struct of static functions:
//   encode(out, value)         appends the value's form to `out`; cannot fail.
//   decode(data, length, value) reads the value from the start of the range and
//                               returns the bytes used, or 0 when the range does
//                               not start with a complete, valid form. Never
//                               returns more than `length` and never reads past
//                               the value it decodes.
// and may declare
//   minSize  the fewest bytes a successful decode uses (default 1); containers
//            refuse counts that the remaining bytes cannot hold before they
//            allocate anything.
//   isRaw    the form is the value's bytes in memory on this machine, so runs
//            of values may be copied in one piece.
//   isTail   the value takes all the bytes that remain (NestedPayload), so it
//            may only stand last in a list.
//
// The codec of a type is chosen at compile time by its static type: a type
// without a `SerialCodec` cannot be written or read. This header has the
// scalars and the value lists (serializeInto, serialize, deserialize);
// containers, glm vectors, records and payloads have headers of their own.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// The codec of T; defined only for types that have a serial form.
template<typename T>
struct SerialCodec;

namespace serial_detail {

inline constexpr bool littleEndian = std::endian::native == std::endian::little;

template<typename T>
concept Integer = std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t> || std::is_same_v<T, uint16_t> ||
                  std::is_same_v<T, int> || std::is_same_v<T, unsigned> || std::is_same_v<T, long> ||
                  std::is_same_v<T, unsigned long> || std::is_same_v<T, long long> ||
                  std::is_same_v<T, unsigned long long>;

template<typename T>
constexpr T byteSwap(T value) {
    using U = std::make_unsigned_t<T>;
    U in = static_cast<U>(value), result = 0;
    for (size_t k = 0; k < sizeof(T); ++k)
        result = static_cast<U>(result << 8 | ((in >> (8 * k)) & 0xFF));
    return static_cast<T>(result);
}

// Appends n bytes; resize plus a fixed-size copy compiles to a few stores.
inline void append(std::vector<uint8_t>& out, const void* bytes, size_t n) {
    size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, bytes, n);
}

} // namespace serial_detail

template<typename T>
constexpr size_t serialMinSize() {
    if constexpr (requires { SerialCodec<T>::minSize; })
        return SerialCodec<T>::minSize;
    else
        return 1;
}

template<typename T>
constexpr bool serialIsRaw() {
    if constexpr (requires { SerialCodec<T>::isRaw; })
        return SerialCodec<T>::isRaw;
    else
        return false;
}

template<typename T>
constexpr bool serialIsTail() {
    if constexpr (requires { SerialCodec<T>::isTail; })
        return SerialCodec<T>::isTail;
    else
        return false;
}

// Integers: the two's complement pattern, least significant byte first.
template<typename T>
struct IntSerialCodec {
    static_assert(serial_detail::Integer<T>, "no codec for this integer type (no int16, char or bool)");
    static constexpr size_t minSize = sizeof(T);
    static constexpr bool isRaw = serial_detail::littleEndian;

    static void encode(std::vector<uint8_t>& out, T value) {
        if constexpr (!serial_detail::littleEndian)
            value = serial_detail::byteSwap(value);
        serial_detail::append(out, &value, sizeof(T));
    }
    static size_t decode(const uint8_t* data, size_t length, T& value) {
        if (length < sizeof(T))
            return 0;
        T read;
        std::memcpy(&read, data, sizeof(T));
        if constexpr (!serial_detail::littleEndian)
            read = serial_detail::byteSwap(read);
        value = read;
        return sizeof(T);
    }
};

template<serial_detail::Integer T>
struct SerialCodec<T> : IntSerialCodec<T> {};

// A floating-point value as the bit pattern of the unsigned integer of its width
// (NaNs and negative zero kept exactly).
template<typename F, typename U>
struct ReinterpretingSerialCodec {
    static_assert(sizeof(F) == sizeof(U) && std::is_trivially_copyable_v<F>);
    static constexpr size_t minSize = sizeof(U);
    static constexpr bool isRaw = IntSerialCodec<U>::isRaw;

    static void encode(std::vector<uint8_t>& out, F value) { IntSerialCodec<U>::encode(out, std::bit_cast<U>(value)); }
    static size_t decode(const uint8_t* data, size_t length, F& value) {
        U bits;
        size_t used = IntSerialCodec<U>::decode(data, length, bits);
        if (used)
            value = std::bit_cast<F>(bits);
        return used;
    }
};

template<>
struct SerialCodec<float> : ReinterpretingSerialCodec<float, uint32_t> {};
template<>
struct SerialCodec<double> : ReinterpretingSerialCodec<double, uint64_t> {};

// A small value whose N bytes in memory are its serial form (fixed layout, no
// pointers, no padding). Declared beside the type:
//   template<> struct SerialCodec<RGBABytes> : PlainSerialCodec<RGBABytes, 4> {};
template<typename T, size_t N>
struct PlainSerialCodec {
    static_assert(sizeof(T) == N, "a plain value's serial form is exactly its bytes");
    static_assert(std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>,
                  "a plain value has a fixed layout without padding");
    static constexpr size_t minSize = N;
    static constexpr bool isRaw = true;

    static void encode(std::vector<uint8_t>& out, const T& value) { serial_detail::append(out, &value, N); }
    static size_t decode(const uint8_t* data, size_t length, T& value) {
        if (length < N)
            return 0;
        std::memcpy(static_cast<void*>(&value), data, N);
        return N;
    }
};

// An enumeration written as its member's value in the integer type Repr:
// uint8_t for the one-byte form, uint32_t for the four-byte form, whatever the
// enumeration's width in memory. Declared beside the enumeration:
//   template<> struct SerialCodec<BarrelTier> : EnumSerialCodec<BarrelTier, uint8_t> {};
template<typename E, typename Repr>
struct EnumSerialCodec {
    static_assert(std::is_enum_v<E>);
    static_assert(std::is_same_v<Repr, uint8_t> || std::is_same_v<Repr, uint32_t>);
    static constexpr size_t minSize = sizeof(Repr);

    static void encode(std::vector<uint8_t>& out, E value) {
        IntSerialCodec<Repr>::encode(out, static_cast<Repr>(value));
    }
    static size_t decode(const uint8_t* data, size_t length, E& value) {
        Repr repr;
        size_t used = IntSerialCodec<Repr>::decode(data, length, repr);
        if (used)
            value = static_cast<E>(repr);
        return used;
    }
};

// An enumeration written as one byte whose values run from 0 to Last: a byte
// above Last names no member, and decoding it fails. Declared beside the enumeration:
//   template<> struct SerialCodec<Mode> : BoundedEnumSerialCodec<Mode, 2> {};
template<typename E, uint8_t Last>
struct BoundedEnumSerialCodec {
    static_assert(std::is_enum_v<E>);
    static constexpr size_t minSize = 1;

    static void encode(std::vector<uint8_t>& out, E value) { out.push_back(static_cast<uint8_t>(value)); }
    static size_t decode(const uint8_t* data, size_t length, E& value) {
        if (length == 0 || data[0] > Last) return 0;
        value = static_cast<E>(data[0]);
        return 1;
    }
};

// 01 for true, 00 for false; any non-zero byte reads as true.
template<>
struct SerialCodec<bool> {
    static constexpr size_t minSize = 1;
    static void encode(std::vector<uint8_t>& out, bool value) { out.push_back(value ? 1 : 0); }
    static size_t decode(const uint8_t* data, size_t length, bool& value) {
        if (length == 0)
            return 0;
        value = data[0] != 0;
        return 1;
    }
};

// The string's bytes and one 00. A string cannot carry a 00 byte: one that
// holds it is written up to its first 00, so what follows still reads back.
template<>
struct SerialCodec<std::string> {
    static constexpr size_t minSize = 1;
    static void encode(std::vector<uint8_t>& out, const std::string& value) {
        size_t n = value.size();
        if (const void* nul = std::memchr(value.data(), 0, n))
            n = static_cast<size_t>(static_cast<const char*>(nul) - value.data());
        // Inserted rather than resized and copied: GCC 12 at -O3 misreads
        // the copy's bound there.
        const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
        out.reserve(out.size() + n + 1);
        out.insert(out.end(), bytes, bytes + n);
        out.push_back(0);
    }
    static size_t decode(const uint8_t* data, size_t length, std::string& value) {
        if (length == 0)
            return 0;
        const void* nul = std::memchr(data, 0, length);
        if (!nul)
            return 0;
        size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
        value.assign(reinterpret_cast<const char*>(data), n);
        return n + 1;
    }
};

namespace serial_detail {

template<typename... Ts>
constexpr bool tailOnlyLast() {
    constexpr bool tails[] = {serialIsTail<Ts>()..., false};
    for (size_t k = 0; k + 1 < sizeof...(Ts); ++k)
        if (tails[k])
            return false;
    return true;
}

// One step of reading values one after another: decodes the next value from
// what remains and advances `used`, or reports failure.
template<typename T>
inline bool decodeNext(const uint8_t* data, size_t length, size_t& used, T& value) {
    size_t left = length - used;
    size_t n = SerialCodec<T>::decode(data + used, left, value);
    if (n == 0 || n > left)
        return false;
    used += n;
    return true;
}

} // namespace serial_detail

// Appends the forms of the values in argument order, nothing before, between
// or after them.
template<typename First, typename... Rest>
void serializeInto(std::vector<uint8_t>& out, const First& first, const Rest&... rest) {
    static_assert(serial_detail::tailOnlyLast<First, Rest...>(), "a NestedPayload can only stand last");
    SerialCodec<First>::encode(out, first);
    (SerialCodec<Rest>::encode(out, rest), ...);
}

// The bytes serializeInto would append to an empty vector.
template<typename... Ts>
std::vector<uint8_t> serialize(const Ts&... values) {
    std::vector<uint8_t> out;
    if constexpr (sizeof...(Ts) > 0)
        serializeInto(out, values...);
    return out;
}

// Decodes the values in argument order, each from the bytes after the one
// before; returns the bytes used, or 0 at the first value that fails (the
// values before it keep what was decoded, the ones after it are untouched).
// Bytes after the last value are not looked at.
template<typename First, typename... Rest>
size_t deserialize(const uint8_t* data, size_t length, First& first, Rest&... rest) {
    static_assert(serial_detail::tailOnlyLast<First, Rest...>(), "a NestedPayload can only stand last");
    size_t used = 0;
    bool ok = serial_detail::decodeNext(data, length, used, first) &&
              (serial_detail::decodeNext(data, length, used, rest) && ...);
    return ok ? used : 0;
}
