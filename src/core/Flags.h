#pragma once
// A set of enumeration members held as the bits of an unsigned integer:
// member e is present when bit e is set.
#include <type_traits>

template <typename E, typename U>
class Flags {
    static_assert(std::is_enum_v<E> && std::is_unsigned_v<U>);

public:
    constexpr Flags() = default;

    // The set with exactly these bits.
    static constexpr Flags fromRepr(U bits) {
        Flags flags;
        flags.bits = bits;
        return flags;
    }
    constexpr U unpack() const { return bits; }

    constexpr bool contains(E e) const { return (bits & getMask(e)) != 0; }
    constexpr Flags& operator+=(E e) {
        bits = static_cast<U>(bits | getMask(e));
        return *this;
    }
    constexpr Flags& operator-=(E e) {
        bits = static_cast<U>(bits & ~getMask(e));
        return *this;
    }
    constexpr Flags& operator|=(Flags other) {
        bits = static_cast<U>(bits | other.bits);
        return *this;
    }
    constexpr bool hasAnyOf(Flags other) const { return (bits & other.bits) != 0; }
    // Every bit of U, also those no member uses.
    constexpr void setAll() { bits = static_cast<U>(~U(0)); }
    friend constexpr bool operator==(Flags a, Flags b) { return a.bits == b.bits; }

private:
    static constexpr U getMask(E e) { return static_cast<U>(U(1) << static_cast<unsigned>(e)); }

    U bits = 0;
};
