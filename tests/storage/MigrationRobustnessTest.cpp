// The readers of older worlds' entries under random, mutated and truncated
// input (see RobustnessHarness.h). Strict forms go through the whole harness;
// old layouts, whose shorter forms are legitimate, are held to the bounds:
// no read outside the input and allocation in proportion to it.
#include "serial/RobustnessHarness.h"
#include "storage/LegacyLayouts.h"
#include "storage/MigrationChunk.h"
#include "support/OldWorld.h"

namespace {

using L = LegacyLayouts;

// A chunk's stored form through the codec contract.
struct StoredChunk {
    // The origin and block count are fixed here so that the wrapper can be default-constructed.
    // With 300 blocks a raw cell takes 17 bits.
    MigrationChunk chunk{{0, 0, 0}, 300};
};

// An old layout read field by field: 0 for a damaged one.
template<typename Layout>
struct OldForm {
    // The wrapper lets a single codec serve the layouts that only offer read().
    Layout layout;
};

} // namespace

template<>
struct SerialCodec<StoredChunk> {
    // This is the size of an empty chunk, two arrays without data and two empty lists, so a
    // smaller value cannot be a whole chunk.
    static constexpr size_t minSize = 18;
    static void encode(std::vector<uint8_t>& out, const StoredChunk& value) { value.chunk.saveInto(out); }
    static size_t decode(const uint8_t* data, size_t length, StoredChunk& value) {
        std::string problem;
        // The problem text is dropped, since the codec contract only needs the 0 that load()
        // returns for a refused form.
        return value.chunk.load(data, length, problem);
    }
};

template<typename Layout>
struct SerialCodec<OldForm<Layout>> {
    // There is no encode(): old layouts are only read, which is why they go through probe() and
    // not through exercise().
    static size_t decode(const uint8_t* data, size_t length, OldForm<Layout>& value) {
        FieldReader in(data, length);
        value.layout.read(in);
        // An empty input gives 0 even where the layout accepts it, because no bytes were used.
        // probe() then does not count it as decoded.
        return in.isDamaged() ? 0 : in.getUsed();
    }
};

namespace robustness {

template<>
struct Gen<L::Stack> {
    static void fill(Rng& rng, L::Stack& value) {
        value = {};
        if (rng.chance(30)) return;
        // A name must not be empty here: the stack would start with the name's end byte and read
        // as an empty stack followed by stray bytes.
        std::string name;
        while (name.empty()) robustness::fill(rng, name);
        Bytes state;
        robustness::fill(rng, state);
        value.bytes = oldworld::stack(name, 1 + static_cast<int>(rng.below(256)), state);
    }
};
template<>
struct Gen<L::Skin> {
    static void fill(Rng& rng, L::Skin& value) {
        value.x = static_cast<uint32_t>(rng.below(3));
        value.y = static_cast<uint32_t>(rng.below(3));
        value.z = static_cast<uint32_t>(rng.below(3));
        // The voxel bytes must match the sizes, or the encoded skin would not decode. Edges of 0
        // to 2 give between 0 and 32 bytes, so skins without voxels occur too.
        value.voxels.resize(size_t{4} * value.x * value.y * value.z);
        for (uint8_t& b : value.voxels) b = static_cast<uint8_t>(rng.next());
    }
};
template<>
struct Gen<StoredChunk> {
    static void fill(Rng& rng, StoredChunk& value) {
        // Few values keep a palette; many turn the cells raw.
        size_t values = rng.chance(20) ? 200 : 1 + rng.below(6);
        // At most 6 ids with 3 metas make 18 values, well within the 128 of a palette; 200 ids
        // allow up to 600. Cells may repeat, in which case the later value stands.
        for (size_t n = rng.below(300); n > 0; --n) {
            glm::ivec3 at(static_cast<int>(rng.below(16)), static_cast<int>(rng.below(16)),
                          static_cast<int>(rng.below(16)));
            value.chunk.setBlockAndMeta(at, static_cast<int>(rng.below(values)), static_cast<uint8_t>(rng.below(3)));
        }
        robustness::fill(rng, value.chunk.monitors);
        // Two anchors may fall on the same cell, and the later one then replaces the earlier, so
        // the chunk can hold fewer than were set.
        for (size_t n = rng.below(4); n > 0; --n)
            value.chunk.setAnchor({static_cast<int>(rng.below(16)), 0, static_cast<int>(rng.below(16))},
                                  {static_cast<int>(rng.next()), 1, -1});
    }
};

} // namespace robustness

namespace migration_robustness_test {

using namespace robustness;

template<typename T>
class MigrationRobustnessTest : public ::testing::Test {};

using Strict = ::testing::Types<L::Stack, std::vector<L::Stack>, L::Skin, L::Container, L::PlayerRecord, StoredChunk>;
// These types have one exact stored form, so reading and encoding again can be compared byte for
// byte. A type with legitimate shorter forms belongs in probe() instead.
TYPED_TEST_SUITE(MigrationRobustnessTest, Strict);

TYPED_TEST(MigrationRobustnessTest, StaysInsideItsInputAndReEncodesWhatItRead) { exercise<TypeParam>(424242); }

// Every prefix, a huge count at every position, mutations and random bytes.
template<typename T>
void probe(const std::vector<Bytes>& samples, uint64_t seed) {
    // A fixed seed makes the mutated and random inputs the same on each run, so a failure can be
    // repeated.
    Rng rng{std::mt19937_64(seed)};
    size_t decoded = 0;
    // ASSERT_LE only leaves this lambda. The calls below are wrapped in ASSERT_NO_FATAL_FAILURE so
    // that a read past the input also ends the probe.
    auto check = [&decoded](const Bytes& input) {
        T value;
        Outcome outcome = decodeExact(input, value);
        ASSERT_LE(outcome.used, input.size()) << hex(input);
        EXPECT_LE(outcome.allocated, allowedAllocation(input.size())) << hex(input);
        decoded += outcome.used != 0;
    };
    for (const Bytes& sample : samples) {
        ASSERT_NO_FATAL_FAILURE(check(sample));
        // The cuts are sample.size() / 97 bytes apart, but at least 1: a sample below 194 bytes is
        // cut at each length, one of 970 bytes at every tenth.
        for (size_t cut = 0; cut < sample.size(); cut += std::max<size_t>(1, sample.size() / 97))
            ASSERT_NO_FATAL_FAILURE(check(Bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(cut))));
        for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu})
            for (size_t at = 0; at + 4 <= sample.size() && at < 512; ++at) {
                // The count goes to any offset and not just to known count fields, so no layout
                // knowledge is needed. memcpy is used because the offset is often unaligned.
                Bytes hostile = sample;
                std::memcpy(hostile.data() + at, &count, 4);
                ASSERT_NO_FATAL_FAILURE(check(hostile));
            }
    }
    // samples must not be empty, since an index is drawn from its size.
    for (int n = 0; n < 1500; ++n) ASSERT_NO_FATAL_FAILURE(check(mutate(rng, samples[rng.below(samples.size())])));
    for (int n = 0; n < 300; ++n) ASSERT_NO_FATAL_FAILURE(check(randomBytes(rng)));
    // This keeps the probe from passing by refusing everything. It compares totals only and does
    // not show that each sample decoded.
    EXPECT_GE(decoded, samples.size());
}

// The own state of each old machine of the test world, by kind.
std::vector<Bytes> oldStatesOf(std::initializer_list<oldworld::BlockId> kinds) {
    std::vector<Bytes> states;
    // The states come in the order of machineSpecs(), not of `kinds`. A kind without a machine
    // there adds nothing and raises no error.
    for (const oldworld::MachineSpec& m : oldworld::machineSpecs())
        if (std::find(kinds.begin(), kinds.end(), m.kind) != kinds.end()) states.push_back(m.oldState);
    return states;
}

// The samples are entries of a complete old world, so the inputs start from forms that are
// accepted and are damaged from there.
TEST(MigrationRobustnessOldFormsTest, StayInsideTheirInputAndAllocateInProportion) {
    oldworld::Entries world = oldworld::worldOfVersion(15);
    probe<OldForm<L::OldPlayerRecord>>({world.at("players/alice.dat"), world.at("singleplayer.dat")}, 1);
    std::vector<Bytes> grids;
    // The grid files are found by the end of their name, and two are enough to mutate.
    for (const auto& [name, bytes] : world)
        if (name.ends_with("grid.dat") && grids.size() < 2) grids.push_back(bytes);
    probe<OldForm<L::GridFile>>(grids, 2);
    using namespace oldworld;
    probe<OldForm<L::Crate>>(oldStatesOf({crate}), 3);
    probe<OldForm<L::ChemicalReactor>>(oldStatesOf({chemicalReactor}), 4);
    probe<OldForm<L::MiningRig>>(oldStatesOf({miningRig}), 5);
    // Kinds that share a layout are probed together, so mutations are drawn from the states of
    // both.
    probe<OldForm<L::Pot>>(oldStatesOf({stonePot, ironPot}), 6);
    probe<OldForm<L::ItemProcessor>>(oldStatesOf({macerator, electricFurnace}), 7);
    probe<OldForm<L::GrindingBowl>>(oldStatesOf({grindingBowl}), 8);
    probe<OldForm<L::QuartzClock>>(oldStatesOf({quartzClock}), 9);
    probe<OldForm<L::ItemListAndRest>>(oldStatesOf({accumulator, nuclearReactor}), 10);
}

} // namespace migration_robustness_test
