/*
 * Input is mixed into a running state in four-byte blocks, then the one to three bytes left over,
 * while the length is counted. The digest folds that length into a copy of the state, so feeding
 * can continue.
 */
#include "core/MurmurHash3.h"

namespace {

constexpr uint32_t c1 = 0xcc9e2d51;
constexpr uint32_t c2 = 0x1b873593;

// Here n must be 1 to 31, as a shift by 32 is undefined.
inline uint32_t rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

} // namespace

uint32_t MurmurHash3::mixConstants(uint32_t k) {
    k *= c1;
    k = rotl(k, 15);
    return k * c2;
}

void MurmurHash3::processTail(const uint8_t* bytes, size_t count) {
    uint32_t k = 0;
    // Cases fall through to gather the bytes low to high; a count of 0 leaves h untouched.
    switch (count) {
    case 3: k ^= uint32_t(bytes[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(bytes[1]) << 8; [[fallthrough]];
    case 1: k ^= bytes[0]; break;
    default: return;
    }
    h ^= mixConstants(k);
}

uint32_t MurmurHash3::finalizeMix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x85ebca6b;
    x ^= x >> 13;
    x *= 0xc2b2ae35;
    x ^= x >> 16;
    return x;
}

void MurmurHash3::feed(const void* data, size_t length) {
    const auto* in = static_cast<const uint8_t*>(data);
    size_t blocks = length / 4;
    for (size_t i = 0; i < blocks; ++i) {
        const uint8_t* p = in + 4 * i;
        // Assembled by shifts, so the result depends on neither the machine's byte order nor
        // alignment.
        uint32_t k = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        h ^= mixConstants(k);
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    processTail(in + 4 * blocks, length % 4);
    totalLength += static_cast<uint32_t>(length);
}

uint32_t MurmurHash3::digest() const { return finalizeMix(h ^ totalLength); }
