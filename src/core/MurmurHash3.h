#pragma once
// Streaming 32-bit MurmurHash3 (x86 variant, seed 0x12345678). Places names in
// the world store's hash tables, so its results are part of the file format.
//
// Each feed mixes its own trailing 1 to 3 bytes at once instead of carrying
// them over, so split feeds equal one feed only when every feed but the last
// is a multiple of 4 bytes long. The world store relies on exactly this.
#include <cstddef>
#include <cstdint>

class MurmurHash3 {
public:
    MurmurHash3() = default;
    void feed(const void* data, size_t length);
    // The hash of everything fed so far; the state is left unchanged.
    uint32_t digest() const;

private:
    static uint32_t mixConstants(uint32_t k);
    void processTail(const uint8_t* bytes, size_t count);
    static uint32_t finalizeMix(uint32_t x);

    uint32_t h = 0x12345678;
    uint32_t totalLength = 0;
};
