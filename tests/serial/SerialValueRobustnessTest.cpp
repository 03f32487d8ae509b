// The decoders of the core, storage and client value types and of glm vectors
// over them, under random, mutated and truncated input (see RobustnessHarness.h).
#include "net/ServerSession.h"
#include "serial/RobustnessHarness.h"
#include "support/WorldFixtures.h"

namespace robustness {

// A header of this build with the tests' world type: built field by field and
// read back, so that the value is one the strict reader accepts.
template<>
struct Gen<WorldIndex> {
    static void fill(Rng& rng, WorldIndex& value) {
        testutil::HeaderFields fields;
        robustness::fill(rng, fields.id);
        robustness::fill(rng, fields.flags);
        robustness::fill(rng, fields.avatar);
        robustness::fill(rng, fields.settings);
        robustness::fill(rng, fields.blockTable);
        Bytes bytes = testutil::makeHeader(fields);
        std::string error;
        ASSERT_EQ(value.deserialize(bytes.data(), bytes.size(), error, false), bytes.size()) << error;
    }
};

} // namespace robustness

namespace serial_value_robustness_test {

using namespace robustness;

template<typename T>
class SerialValueRobustnessTest : public ::testing::Test {};

using Decoded = ::testing::Types<cint<int>, cint<long long>, fixed, Side, RGBABytes, BoundingBox<cint<int>>, DenseArray,
                                 WorldAvatar, WorldIndex::Signature, glm::vec<2, cint<int>>, glm::vec<3, cint<int>>,
                                 glm::vec<3, fixed>, std::vector<ServerSession>>;
TYPED_TEST_SUITE(SerialValueRobustnessTest, Decoded);

TYPED_TEST(SerialValueRobustnessTest, StaysInsideItsInputAndReEncodesWhatItRead) {
    exercise<TypeParam>(24680);
}

TEST(SerialWorldIndexRobustnessTest, StaysInsideItsInputAndReEncodesWhatItRead) {
    testutil::ScopedPlainWorldType worldType;
    exercise<WorldIndex>(13579);
}

} // namespace serial_value_robustness_test
