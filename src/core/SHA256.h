#pragma once
// Streaming SHA-256 (FIPS 180-4). Guards the world store's index slots, so its
// results are part of the file format.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

class SHA256 {
public:
    struct Digest {
        std::array<uint8_t, 32> bytes{};

        uint8_t* data() { return bytes.data(); }
        const uint8_t* data() const { return bytes.data(); }
        static constexpr size_t size() { return 32; }
        uint8_t& operator[](size_t i) { return bytes[i]; }
        uint8_t operator[](size_t i) const { return bytes[i]; }
        bool operator==(const Digest&) const = default;
    };

    SHA256();
    // Appends bytes; the result depends only on the concatenation of all feeds.
    void feed(const void* data, size_t length);
    // Pads, finishes and writes the digest. The object is used up afterwards.
    void digest(Digest& out);

    // The compression function on its own, for callers that hash fixed
    // blocks directly: the round constants, the initial state, and one block
    // of 16 big-endian message words folded into the state.
    alignas(16) static constexpr uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
    };
    static constexpr uint32_t initialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    static void compress(uint32_t (&state)[8], const uint32_t (&words)[16]);

private:
    void processBlock(const uint8_t* block);
    static void uint32_to_be(uint32_t value, uint8_t* out);
    static void uint64_to_be(uint64_t value, uint8_t* out);

    uint32_t state[8];
    uint8_t buffer[64];
    unsigned bufferFill = 0;
    uint64_t totalBytes = 0;
};

// 64 lower-case hexadecimal digits, byte 0 first, inserted as one string.
std::ostream& operator<<(std::ostream& stream, const SHA256::Digest& digest);
