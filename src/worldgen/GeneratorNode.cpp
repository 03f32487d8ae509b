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
// Four rounds on the message group `current` (g of 16), with the schedule
// three groups ahead: `next` completed from `current` (groups 3 to 14) and
// `last` begun from it (groups 1 to 12). Inlined with g constant, the groups
// keep the whole block in registers.
__attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline void shaGroup(__m128i& state0, __m128i& state1,
                                                                               const __m128i& current, __m128i& next,
                                                                               __m128i& last, int g) {
    __m128i msg =
        _mm_add_epi32(current, _mm_load_si128(reinterpret_cast<const __m128i*>(SHA256::roundConstants + 4 * g)));
    state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
    if (g >= 3 && g <= 14) next = _mm_sha256msg2_epu32(_mm_add_epi32(next, _mm_alignr_epi8(current, last, 4)), current);
    state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(msg, 0x0E));
    if (g >= 1 && g <= 12) last = _mm_sha256msg1_epu32(last, current);
}

__attribute__((target("sha,sse4.1,ssse3"))) uint64_t hashWithShaInstructions(uint64_t index, uint64_t seed) {
    // The padded block's words (see blockWords), four to a group.
    auto word = [](uint64_t value) { return static_cast<int>(__builtin_bswap32(static_cast<uint32_t>(value))); };
    __m128i m0 = _mm_set_epi32(word(seed >> 32), word(seed), word(index >> 32), word(index));
    __m128i m1 = _mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000u));
    __m128i m2 = _mm_setzero_si128();
    __m128i m3 = _mm_set_epi32(128, 0, 0, 0);

    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(SHA256::initialState));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(SHA256::initialState + 4));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);          // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);    // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0); // CDGH
    const __m128i abefSave = state0, cdghSave = state1;

    for (int g = 0; g < 16; g += 4) {
        shaGroup(state0, state1, m0, m1, m3, g);
        shaGroup(state0, state1, m1, m2, m0, g + 1);
        shaGroup(state0, state1, m2, m3, m1, g + 2);
        shaGroup(state0, state1, m3, m0, m2, g + 3);
    }
    state0 = _mm_add_epi32(state0, abefSave);
    state1 = _mm_add_epi32(state1, cdghSave);
    tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    return leadingValue(static_cast<uint32_t>(_mm_cvtsi128_si32(state0)),
                        static_cast<uint32_t>(_mm_extract_epi32(state0, 1)));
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
