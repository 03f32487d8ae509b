#pragma once
// An integer on a ring: arithmetic wraps around (never traps), and order
// comparisons look at the sign of the wrapped difference, so values near the
// two ends of the range compare as neighbours. Block, chunk and grid
// coordinates are cint<int>; fixed-point numbers keep their raw value in a
// cint<long long>.
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

template <typename T>
class cint {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, long long>);
    using U = std::make_unsigned_t<T>;

public:
    constexpr cint() = default;
    constexpr cint(T v) : value(v) {}
    constexpr operator T() const { return value; }

    friend constexpr cint operator+(cint a, cint b) { return wrap(U(a.value) + U(b.value)); }
    friend constexpr cint operator-(cint a, cint b) { return wrap(U(a.value) - U(b.value)); }
    friend constexpr cint operator*(cint a, cint b) { return wrap(U(a.value) * U(b.value)); }
    // With a plain integer (int or unsigned int for cint<int>): wraps the same way.
    template <std::integral I>
    friend constexpr cint operator+(cint a, I b) { return wrap(U(a.value) + U(b)); }
    template <std::integral I>
    friend constexpr cint operator-(cint a, I b) { return wrap(U(a.value) - U(b)); }
    template <std::integral I>
    friend constexpr cint operator*(cint a, I b) { return wrap(U(a.value) * U(b)); }
    template <std::integral I>
    friend constexpr cint operator+(I a, cint b) { return wrap(U(a) + U(b.value)); }
    template <std::integral I>
    friend constexpr cint operator-(I a, cint b) { return wrap(U(a) - U(b.value)); }
    template <std::integral I>
    friend constexpr cint operator*(I a, cint b) { return wrap(U(a) * U(b.value)); }
    constexpr cint operator-() const { return wrap(U(0) - U(value)); }
    // Truncates toward zero; the divisor must not be 0.
    friend constexpr cint operator/(cint a, cint b) { return cint(a.value / b.value); }

    constexpr cint& operator+=(T b) { return *this = *this + cint(b); }
    constexpr cint& operator-=(T b) { return *this = *this - cint(b); }
    constexpr cint operator++(int) {
        cint old = *this;
        *this += 1;
        return old;
    }
    constexpr cint operator--(int) {
        cint old = *this;
        *this -= 1;
        return old;
    }

    // Shifts use only the low bits of the count (0 to 63 for 64 bits); >> is arithmetic.
    constexpr cint operator<<(unsigned n) const { return wrap(U(value) << (n & (bits - 1))); }
    constexpr cint operator>>(int n) const { return cint(value >> (n & (bits - 1))); }
    constexpr cint& operator>>=(int n) { return *this = *this >> n; }

    friend constexpr bool operator==(cint a, cint b) { return a.value == b.value; }
    template <std::integral I>
    friend constexpr bool operator==(cint a, I b) { return a.value == T(b); }

    // a < b when the wrapped difference a - b is negative.
    friend constexpr bool operator<(cint a, cint b) { return diff(a, b) < 0; }
    friend constexpr bool operator<=(cint a, cint b) { return diff(a, b) <= 0; }
    friend constexpr bool operator>(cint a, cint b) { return diff(a, b) > 0; }
    friend constexpr bool operator>=(cint a, cint b) { return diff(a, b) >= 0; }
    template <std::integral I>
    friend constexpr bool operator<(cint a, I b) { return a < cint(T(b)); }
    template <std::integral I>
    friend constexpr bool operator<=(cint a, I b) { return a <= cint(T(b)); }
    template <std::integral I>
    friend constexpr bool operator>(cint a, I b) { return a > cint(T(b)); }
    template <std::integral I>
    friend constexpr bool operator>=(cint a, I b) { return a >= cint(T(b)); }
    template <std::integral I>
    friend constexpr bool operator<(I a, cint b) { return cint(T(a)) < b; }
    template <std::integral I>
    friend constexpr bool operator<=(I a, cint b) { return cint(T(a)) <= b; }
    template <std::integral I>
    friend constexpr bool operator>(I a, cint b) { return cint(T(a)) > b; }
    template <std::integral I>
    friend constexpr bool operator>=(I a, cint b) { return cint(T(a)) >= b; }

    // a when a < b, else b (equal values give b).
    static constexpr cint leftmost(cint a, cint b) { return a < b ? a : b; }
    // b when a <= b, else a (equal values give b).
    static constexpr cint rightmost(cint a, cint b) { return a <= b ? b : a; }

private:
    static constexpr int bits = 8 * sizeof(T);
    // Unsigned to signed is modular in C++20.
    static constexpr cint wrap(U v) { return cint(static_cast<T>(v)); }
    static constexpr T diff(cint a, cint b) { return static_cast<T>(U(a.value) - U(b.value)); }

    T value = 0;
};

// The integer value, like the underlying integer.
std::ostream& operator<<(std::ostream& stream, cint<int> value);
std::ostream& operator<<(std::ostream& stream, cint<long long> value);

// a + b and a - b with 32-bit wrap-around, for offsets between plain world positions.
constexpr int32_t wrappedSum(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrappedDifference(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
