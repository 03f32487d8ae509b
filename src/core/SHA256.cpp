/*
 * Hashes a byte stream in blocks of 64. feed compresses full blocks straight from the caller's
 * memory and keeps the remainder in buffer; digest pads that remainder, compresses the last one or
 * two blocks and writes the state out big-endian. Between feeds bufferFill stays below 64, so
 * digest has room for its first padding byte. digest does not restore the initial state, so one
 * object yields one hash.
 */
#include "core/SHA256.h"

#include <cstring>
#include <ostream>
#include <string>

namespace {

inline uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t readBe32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

SHA256::SHA256() { std::memcpy(state, initialState, sizeof state); }

void SHA256::feed(const void* data, size_t length) {
    const auto* in = static_cast<const uint8_t*>(data);
    totalBytes += length;
    if (bufferFill > 0) {
        size_t take = std::min<size_t>(64 - bufferFill, length);
        std::memcpy(buffer + bufferFill, in, take);
        bufferFill += static_cast<unsigned>(take);
        in += take;
        length -= take;
        // Still short of a block: the bytes wait for the next feed or for digest.
        if (bufferFill < 64) return;
        processBlock(buffer);
        bufferFill = 0;
    }
    while (length >= 64) {
        processBlock(in);
        in += 64;
        length -= 64;
    }
    if (length > 0) {
        std::memcpy(buffer, in, length);
        bufferFill = static_cast<unsigned>(length);
    }
}

void SHA256::digest(Digest& out) {
    uint64_t bitLength = totalBytes * 8;
    // For the 3 bytes of "abc", 0x80 lands at index 3, zeros fill 4 to 55 and the length, 24 bits,
    // takes the last 8 bytes.
    buffer[bufferFill++] = 0x80;
    // The length needs bytes 56 to 63. A remainder of 55 bytes still fits; with 56 the fill is now
    // 57, so this block is zero-filled and compressed, and the length goes into another.
    if (bufferFill > 56) {
        std::memset(buffer + bufferFill, 0, 64 - bufferFill);
        processBlock(buffer);
        bufferFill = 0;
    }
    std::memset(buffer + bufferFill, 0, 56 - bufferFill);
    uint64_to_be(bitLength, buffer + 56);
    processBlock(buffer);
    bufferFill = 0;
    for (int i = 0; i < 8; ++i) uint32_to_be(state[i], out.bytes.data() + 4 * i);
}

void SHA256::processBlock(const uint8_t* block) {
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) words[i] = readBe32(block + 4 * i);
    compress(state, words);
}

void SHA256::compress(uint32_t (&state)[8], const uint32_t (&words)[16]) {
    uint32_t w[64];
    std::memcpy(w, words, sizeof words);
    // Extends the 16 message words to 64; the sums wrap modulo 2^32, as the algorithm requires.
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        uint32_t ch = (e & f) ^ (~e & g);
        uint32_t t1 = h + s1 + ch + roundConstants[i] + w[i];
        uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = s0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the old state chains this block to the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void SHA256::uint32_to_be(uint32_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

void SHA256::uint64_to_be(uint64_t value, uint8_t* out) {
    uint32_to_be(static_cast<uint32_t>(value >> 32), out);
    uint32_to_be(static_cast<uint32_t>(value), out + 4);
}

std::ostream& operator<<(std::ostream& stream, const SHA256::Digest& digest) {
    static const char hexDigits[] = "0123456789abcdef";
    // Built whole first, so a field width set on the stream applies once to all 64 digits.
    std::string text(64, '0');
    for (size_t i = 0; i < 32; ++i) {
        text[2 * i] = hexDigits[digest.bytes[i] >> 4];
        text[2 * i + 1] = hexDigits[digest.bytes[i] & 15];
    }
    return stream << text;
}
