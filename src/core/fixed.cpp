#include "core/fixed.h"

#include <ostream>

#include "core/Log.h"

namespace {

using u128 = unsigned __int128;

u128 productMagnitude(u128 q, u128 b) { return (q * b + 0x80000000u) >> 32; }

u128 distance(u128 x, u128 y) { return x > y ? x - y : y - x; }

// The quotient of two magnitudes (a, b > 0) nearest in the sense of the
// rounded product: the largest q with q ⊗ b <= a, or q + 1 when that comes
// strictly nearer. 128-bit intermediates hold every case exactly.
u128 nearestQuotient(uint64_t a, uint64_t b) {
    // q ⊗ b <= a  <=>  q·b + 2^31 < (a + 1)·2^32  <=>  q <= (a·2^32 + 2^31 − 1) / b
    u128 q = ((u128(a) << 32) + 0x7fffffffu) / b;
    if (distance(productMagnitude(q + 1, b), a) < distance(productMagnitude(q, b), a)) ++q;
    return q;
}

uint64_t magnitude(long long raw) {
    return raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
}

} // namespace

fixed operator/(fixed a, fixed b) {
    long long ra = a.getRaw(), rb = b.getRaw();
    if (ra == 0) return fixed();
    if (rb == 0) crash(formatString("Math error: division of $+ by zero", a));
    bool negative = (ra < 0) != (rb < 0);
    u128 q = nearestQuotient(magnitude(ra), magnitude(rb));
    u128 limit = negative ? (u128(1) << 63) : (u128(1) << 63) - 1;
    if (q > limit) crash(formatString("Math error: $+ / $+ is too big to represent", a, b));
    uint64_t bits = static_cast<uint64_t>(q);
    return fixed::fromRaw(static_cast<long long>(negative ? 0 - bits : bits));
}

std::ostream& operator<<(std::ostream& stream, fixed value) {
    std::streamsize precision = stream.precision();
    std::ios_base::fmtflags basefield = stream.flags() & std::ios_base::basefield;
    uint64_t base = basefield == std::ios_base::oct ? 8 : basefield == std::ios_base::hex ? 16 : 10;
    long long raw = value.getRaw();
    if (raw < 0) stream << "-";
    uint64_t mag = magnitude(raw);
    stream << (mag >> 32) << '.';
    uint64_t fraction = mag & 0xffffffffu;
    for (std::streamsize i = 0; i < precision; ++i) {
        uint64_t product = fraction * base;
        stream << static_cast<unsigned>(product >> 32);
        fraction = product & 0xffffffffu;
    }
    return stream;
}
