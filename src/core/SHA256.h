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
