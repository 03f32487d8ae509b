// The two chunk decoders, the stored "blocks.dat" and the network payload,
// under random, mutated and truncated input (see RobustnessHarness.h).
#include "World/Chunk.h"
#include "World/IChunkWindow.h"
#include "serial/RobustnessHarness.h"

namespace {

// A chunk read from its stored form, and one read from a network payload.
struct StoredChunk {
    std::shared_ptr<Chunk> chunk = std::make_shared<Chunk>(nullptr, Chunk::Position{16, 32, -48});
};
struct ReceivedChunk {
    std::shared_ptr<Chunk> chunk = std::make_shared<Chunk>(nullptr, Chunk::Position{16, 32, -48});
};

// A window that takes received chunks and does nothing with them.
class IdleWindow : public IChunkWindow {
public:
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk>) override { return nullptr; }
    void submitGeneratedChunk(std::shared_ptr<Chunk>) override {}
    void submitReceivedChunk(std::shared_ptr<Chunk>) override {}
};

IdleWindow idleWindow;

// Reads every cell of a chunk that decoded, so that cells or palette indices
// outside the arrays show under AddressSanitizer.
size_t readEveryCell(size_t used, const Chunk& chunk) {
    if (used == 0) return 0;
    uint32_t sum = 0;
    for (int i = 0; i < Chunk::cellCount; ++i) {
        auto [id, meta] = chunk.getBlockAndMeta({i & 15, i >> 4 & 15, i >> 8});
        sum += static_cast<uint32_t>(id) + meta;
    }
    volatile uint32_t sink = sum;
    (void)sink;
    return used;
}

} // namespace

template<>
struct SerialCodec<StoredChunk> {
    static constexpr size_t minSize = 18;
    static void encode(std::vector<uint8_t>& out, const StoredChunk& value) { value.chunk->saveInto(out); }
    static size_t decode(const uint8_t* data, size_t length, StoredChunk& value) {
        return readEveryCell(value.chunk->deserializeSaved(data, length), *value.chunk);
    }
};

template<>
struct SerialCodec<ReceivedChunk> {
    static constexpr size_t minSize = 10;
    static void encode(std::vector<uint8_t>& out, const ReceivedChunk& value) { value.chunk->toNetworkPayload(out); }
    static size_t decode(const uint8_t* data, size_t length, ReceivedChunk& value) {
        return readEveryCell(value.chunk->fromNetworkPayload(data, length, idleWindow), *value.chunk);
    }
};

namespace robustness {

// Cells of every shape: never written, prefilled, a few values, and more
// than the palette holds; for the stored form also monitors and anchors.
inline void fillCells(Rng& rng, Chunk& chunk) {
    size_t shape = rng.below(4);
    if (shape == 0) return;
    if (shape == 1) chunk.prefill(static_cast<int>(rng.below(50)), static_cast<uint8_t>(rng.next()));
    size_t distinct = shape == 3 ? 129 + rng.below(200) : 1 + rng.below(12);
    size_t writes = shape == 3 ? 600 : rng.below(40);
    for (size_t n = 0; n < writes; ++n) {
        uint32_t k = static_cast<uint32_t>(n < distinct ? n : rng.below(distinct));
        glm::ivec3 local(static_cast<int>(rng.below(16)), static_cast<int>(rng.below(16)), static_cast<int>(rng.below(16)));
        chunk.setBlockAndMeta(local, static_cast<int>(k * 37 % 1000), static_cast<uint8_t>(k));
    }
}

template<>
struct Gen<StoredChunk> {
    static void fill(Rng& rng, StoredChunk& value) {
        fillCells(rng, *value.chunk);
        for (size_t n = rng.below(4); n > 0; --n) {
            glm::ivec3 monitor;
            robustness::fill(rng, monitor);
            value.chunk->getMonitors().push_back(monitor);
        }
        for (size_t n = rng.below(4); n > 0; --n) {
            Chunk::Position machine{0, 0, 0};
            robustness::fill(rng, machine);
            value.chunk->setAnchor({static_cast<int>(rng.below(16)), static_cast<int>(rng.below(16)), 3}, machine);
        }
    }
};

template<>
struct Gen<ReceivedChunk> {
    static void fill(Rng& rng, ReceivedChunk& value) { fillCells(rng, *value.chunk); }
};

} // namespace robustness

namespace serial_chunk_robustness_test {

using namespace robustness;

template<typename T>
class SerialChunkRobustnessTest : public ::testing::Test {};

using Decoded = ::testing::Types<StoredChunk, ReceivedChunk>;
TYPED_TEST_SUITE(SerialChunkRobustnessTest, Decoded);

TYPED_TEST(SerialChunkRobustnessTest, StaysInsideItsInputAndReEncodesWhatItRead) {
    exercise<TypeParam>(40960);
}

} // namespace serial_chunk_robustness_test
