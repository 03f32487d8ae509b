#include "worldgen/GeneratorNode.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

// A node value hashes one fixed 64-byte block: the 16 message bytes, the 0x80
// pad byte, zeros and the bit length 128. Generation draws millions of values,
// so the block is compressed directly, with the processor's SHA instructions
// where it has them, instead of through the streaming SHA256.
namespace {

alignas(16) constexpr uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t initialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

inline uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

// The padded block's 16 big-endian words.
void blockWords(uint64_t index, uint64_t seed, uint32_t (&w)[16]) {
    uint8_t bytes[16];
    for (int k = 0; k < 8; ++k) {
        bytes[k] = static_cast<uint8_t>(index >> (8 * k));
        bytes[8 + k] = static_cast<uint8_t>(seed >> (8 * k));
    }
    for (int k = 0; k < 4; ++k)
        w[k] = uint32_t(bytes[4 * k]) << 24 | uint32_t(bytes[4 * k + 1]) << 16 | uint32_t(bytes[4 * k + 2]) << 8 |
               bytes[4 * k + 3];
    w[4] = 0x80000000u;
    for (int k = 5; k < 15; ++k) w[k] = 0;
    w[15] = 128;
}

// The first 8 digest bytes read little-endian: words 0 and 1 are big-endian.
inline uint64_t leadingValue(uint32_t a, uint32_t b) {
    return uint64_t(__builtin_bswap32(a)) | uint64_t(__builtin_bswap32(b)) << 32;
}

} // namespace

namespace generatornode_detail {

uint64_t hashPortable(uint64_t index, uint64_t seed) {
    uint32_t first[16];
    blockWords(index, seed, first);
    uint32_t w[64];
    std::memcpy(w, first, sizeof first);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = initialState[0], b = initialState[1], c = initialState[2], d = initialState[3];
    uint32_t e = initialState[4], f = initialState[5], g = initialState[6], h = initialState[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + roundConstants[i] + w[i];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    return leadingValue(initialState[0] + a, initialState[1] + b);
}

#if defined(__x86_64__)
__attribute__((target("sha,sse4.1,ssse3"))) uint64_t hashWithShaInstructions(uint64_t index, uint64_t seed) {
    uint32_t words[16];
    blockWords(index, seed, words);
    __m128i msgs[4];
    for (int k = 0; k < 4; ++k) msgs[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * k));

    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(initialState));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(initialState + 4));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);          // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);    // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0); // CDGH
    const __m128i abefSave = state0, cdghSave = state1;

    // Sixteen groups of four rounds; the schedule runs three groups ahead.
    for (int g = 0; g < 16; ++g) {
        __m128i& current = msgs[g & 3];
        __m128i msg = _mm_add_epi32(current, _mm_load_si128(reinterpret_cast<const __m128i*>(roundConstants + 4 * g)));
        state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
        if (g >= 3 && g <= 14) {
            __m128i& next = msgs[(g + 1) & 3];
            next = _mm_add_epi32(next, _mm_alignr_epi8(current, msgs[(g + 3) & 3], 4));
            next = _mm_sha256msg2_epu32(next, current);
        }
        msg = _mm_shuffle_epi32(msg, 0x0E);
        state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
        if (g >= 1 && g <= 12) msgs[(g + 3) & 3] = _mm_sha256msg1_epu32(msgs[(g + 3) & 3], current);
    }
    state0 = _mm_add_epi32(state0, abefSave);
    state1 = _mm_add_epi32(state1, cdghSave);
    tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    uint32_t out[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), state0);
    return leadingValue(out[0], out[1]);
}

bool hasShaInstructions() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    bool sse = (c & bit_SSE4_1) && (c & bit_SSSE3);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return sse && (b & bit_SHA);
}
#else
uint64_t hashWithShaInstructions(uint64_t index, uint64_t seed) { return hashPortable(index, seed); }
bool hasShaInstructions() { return false; }
#endif

} // namespace generatornode_detail

uint64_t GeneratorNode::operator[](uint64_t index) const {
    static const bool fast = generatornode_detail::hasShaInstructions();
    return fast ? generatornode_detail::hashWithShaInstructions(index, seed)
                : generatornode_detail::hashPortable(index, seed);
}
