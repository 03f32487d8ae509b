#pragma once
// Signed 32.32 fixed point: the number r / 2^32 for a 64-bit raw value r. The
// simulation's positions, velocities and boxes use it so that results are
// exact and the same on every machine. Addition and the rounded product wrap
// when out of range; the quotient is the nearest representable one.
#include <cstdint>
#include <iosfwd>

#include "core/cint.h"

class fixed {
public:
    constexpr fixed() = default;
    constexpr fixed(int v) : raw(shiftUp(static_cast<uint64_t>(static_cast<int64_t>(v)))) {}
    constexpr fixed(unsigned int v) : raw(shiftUp(v)) {}
    constexpr fixed(cint<int> v) : fixed(static_cast<int>(v)) {}
    // x × 2^32 in single precision, truncated toward zero.
    explicit fixed(float x) : raw(static_cast<long long>(x * 4294967296.0f)) {}
    // x × 2^32 in double precision, truncated toward zero.
    explicit fixed(double x) : raw(static_cast<long long>(x * 4294967296.0)) {}

    static constexpr fixed fromRaw(cint<long long> raw) {
        fixed f;
        f.raw = raw;
        return f;
    }
    constexpr cint<long long> getRaw() const { return raw; }

    friend constexpr fixed operator+(fixed a, fixed b) { return fromRaw(a.raw + b.raw); }
    friend constexpr fixed operator-(fixed a, fixed b) { return fromRaw(a.raw - b.raw); }
    constexpr fixed operator-() const { return fromRaw(-raw); }
    constexpr fixed& operator+=(fixed b) { return *this = *this + b; }
    constexpr fixed& operator-=(fixed b) { return *this = *this - b; }

    // Rounded to the nearest step, a tie toward +infinity; wraps when out of range.
    friend constexpr fixed operator*(fixed a, fixed b) { return fromRaw(multiplyRaw(a.raw, b.raw)); }
    constexpr fixed& operator*=(fixed b) { return *this = *this * b; }
    // The value whose product with the divisor comes nearest the dividend (a
    // tie keeps the smaller magnitude). 0 / 0 is 0; any other division by zero,
    // and a quotient outside the range, stops the process.
    friend fixed operator/(fixed a, fixed b);

    // Arithmetic shift of the raw value by n & 63.
    constexpr fixed operator>>(int n) const { return fromRaw(raw >> n); }

    // Toward -infinity: floor of -1.25 is -2.
    constexpr fixed floor() const { return fromRaw(static_cast<long long>(rawBits() & ~fractionMask)); }
    // Toward +infinity.
    constexpr fixed ceil() const { return (fromRaw(raw + static_cast<long long>(fractionMask))).floor(); }
    // The part above floor(), in [0, 1): fract of -1.25 is 0.75.
    constexpr fixed fract() const { return fromRaw(static_cast<long long>(rawBits() & fractionMask)); }
    constexpr fixed abs() const { return raw < 0 ? -*this : *this; }

    explicit operator double() const { return static_cast<double>(static_cast<long long>(raw)) * (1.0 / 4294967296.0); }
    // The integer part, truncated toward zero (-1.25 gives -1).
    explicit constexpr operator cint<long long>() const { return static_cast<long long>(raw) / 4294967296LL; }

    friend constexpr bool operator==(fixed a, fixed b) { return a.raw == b.raw; }
    friend constexpr bool operator<(fixed a, fixed b) { return a.raw < b.raw; }
    friend constexpr bool operator<=(fixed a, fixed b) { return a.raw <= b.raw; }
    friend constexpr bool operator>(fixed a, fixed b) { return a.raw > b.raw; }
    friend constexpr bool operator>=(fixed a, fixed b) { return a.raw >= b.raw; }

    // Raw product a ⊗ b: the exact product divided by 2^32, rounded to nearest
    // (tie toward +infinity), wrapped to 64 bits.
    static constexpr cint<long long> multiplyRaw(cint<long long> a, cint<long long> b) {
        int64_t ha = static_cast<long long>(a >> 32), hb = static_cast<long long>(b >> 32);
        uint64_t la = static_cast<uint64_t>(static_cast<long long>(a)) & fractionMask;
        uint64_t lb = static_cast<uint64_t>(static_cast<long long>(b)) & fractionMask;
        uint64_t result = (static_cast<uint64_t>(ha) * static_cast<uint64_t>(hb)) << 32;
        result += static_cast<uint64_t>(ha) * lb;
        result += la * static_cast<uint64_t>(hb);
        result += (la * lb + 0x80000000u) >> 32;
        return static_cast<long long>(result);
    }

private:
    static constexpr uint64_t fractionMask = 0xffffffffu;
    static constexpr cint<long long> shiftUp(uint64_t v) { return static_cast<long long>(v << 32); }
    constexpr uint64_t rawBits() const { return static_cast<uint64_t>(static_cast<long long>(raw)); }

    cint<long long> raw;
};

// Sign, integer part, "." and as many fraction digits as the stream's
// precision, truncated, in the stream's base (8, 16 or 10).
std::ostream& operator<<(std::ostream& stream, fixed value);
