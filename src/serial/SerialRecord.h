#pragma once
// Records whose form is their fields in a fixed order, nothing between them.
// A record declares its field list once, anywhere in its class body:
//
//   struct Connection {
//       uint64_t node = 0;
//       uint32_t port = 0;
//       SERIAL_FIELDS(node, port)
//   };
//
// and SerialCodec<Connection> then encodes with serializeInto and decodes with
// deserialize over those fields. The record must be default-constructible to
// stand in a container.
#include "serial/SerialCodec.h"

// The one way in to a record's field list, befriended by SERIAL_FIELDS so that
// the list may sit in a private section.
struct SerialAccess {
    template<typename R, typename F>
    static auto fields(R& record, F&& visit) -> decltype(record.serialFields(visit)) {
        return record.serialFields(visit);
    }
};

#define SERIAL_FIELDS(...)                                                                   \
    friend struct ::SerialAccess;                                                            \
    template<typename SerialVisitor>                                                         \
    decltype(auto) serialFields(SerialVisitor& visit) { return visit(__VA_ARGS__); }         \
    template<typename SerialVisitor>                                                         \
    decltype(auto) serialFields(SerialVisitor& visit) const { return visit(__VA_ARGS__); }

namespace serial_detail {

template<typename... Ts>
struct FieldTypes {};

// Only used unevaluated: names the field types of a record.
struct FieldTypeProbe {
    template<typename... Ts>
    FieldTypes<std::remove_cvref_t<Ts>...> operator()(Ts&...) const {
        return {};
    }
};

template<typename R>
concept Record = requires(R& record, FieldTypeProbe& probe) { SerialAccess::fields(record, probe); };

template<typename... Ts>
constexpr size_t minSizeOf(FieldTypes<Ts...>) {
    return (serialMinSize<Ts>() + ...);
}
template<typename... Ts>
constexpr bool lastIsTail(FieldTypes<Ts...>) {
    constexpr bool tails[] = {serialIsTail<Ts>()...};
    return tails[sizeof...(Ts) - 1];
}

} // namespace serial_detail

template<serial_detail::Record R>
struct SerialCodec<R> {
    using Fields = decltype(SerialAccess::fields(std::declval<R&>(), std::declval<serial_detail::FieldTypeProbe&>()));
    static constexpr size_t minSize = serial_detail::minSizeOf(Fields{});
    static constexpr bool isTail = serial_detail::lastIsTail(Fields{});

    static void encode(std::vector<uint8_t>& out, const R& value) {
        auto visit = [&out](const auto&... fields) { serializeInto(out, fields...); };
        SerialAccess::fields(value, visit);
    }
    static size_t decode(const uint8_t* data, size_t length, R& value) {
        auto visit = [data, length](auto&... fields) { return deserialize(data, length, fields...); };
        return SerialAccess::fields(value, visit);
    }
};
