#include "worldgen/GeneratorNode.h"

#include <cstring>

#include "core/SHA256.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

// A node value hashes one fixed 64-byte block: the 16 message bytes, the 0x80
// pad byte, zeros and the bit length 128. Generation draws millions of values,
// so the block is compressed directly, with the processor's SHA instructions
// where it has them, instead of through the streaming SHA256.
namespace {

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
    uint32_t words[16];
    blockWords(index, seed, words);
    uint32_t state[8];
    std::memcpy(state, SHA256::initialState, sizeof state);
    SHA256::compress(state, words);
    return leadingValue(state[0], state[1]);
}

#if defined(__x86_64__)
__attribute__((target("sha,sse4.1,ssse3"))) uint64_t hashWithShaInstructions(uint64_t index, uint64_t seed) {
    uint32_t words[16];
    blockWords(index, seed, words);
    __m128i msgs[4];
    for (int k = 0; k < 4; ++k) msgs[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * k));

    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(SHA256::initialState));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(SHA256::initialState + 4));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);          // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);    // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0); // CDGH
    const __m128i abefSave = state0, cdghSave = state1;

    // Sixteen groups of four rounds; the schedule runs three groups ahead.
    for (int g = 0; g < 16; ++g) {
        __m128i& current = msgs[g & 3];
        __m128i msg = _mm_add_epi32(current, _mm_load_si128(reinterpret_cast<const __m128i*>(SHA256::roundConstants + 4 * g)));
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
