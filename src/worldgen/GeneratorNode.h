#pragma once
// A node of the seed tree behind world generation and weather: a 64-bit seed
// that gives a value for every 64-bit index and, through it, a child node.
// Values depend only on the seed and the index, never on order or thread.
#include <cstdint>

class GeneratorNode {
public:
    constexpr explicit GeneratorNode(uint64_t seed = 0) : seed(seed) {}

    // The first 8 bytes (little-endian) of SHA-256 over the index and the
    // seed, each as 8 little-endian bytes.
    uint64_t operator[](uint64_t index) const;

    // The child at an index: the node seeded with the value at that index.
    GeneratorNode operator()(uint64_t index) const { return GeneratorNode((*this)[index]); }

    // The child b of the child a.
    template <typename A, typename B>
    GeneratorNode operator()(A a, B b) const {
        return (*this)(static_cast<uint64_t>(a))(static_cast<uint64_t>(b));
    }

    uint64_t getSeed() const { return seed; }
    bool operator==(const GeneratorNode&) const = default;

private:
    uint64_t seed;
};

// The two ways a value is computed; both give the same results. Exposed so
// that tests can compare them.
namespace generatornode_detail {
uint64_t hashPortable(uint64_t index, uint64_t seed);
// Only where hasShaInstructions().
uint64_t hashWithShaInstructions(uint64_t index, uint64_t seed);
bool hasShaInstructions();
} // namespace generatornode_detail
