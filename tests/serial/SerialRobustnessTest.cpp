// Every scalar and container decoder in use, under random, mutated and
// truncated input (see RobustnessHarness.h).
#include "serial/RobustnessHarness.h"

namespace serial_robustness_test {

using namespace robustness;

// The fixture holds no state. It exists so that the test body below is instantiated once for each
// type in the list, and a failure names the type it came from.
template<typename T>
class SerialRobustnessTest : public ::testing::Test {};

using Decoded = ::testing::Types<
    // scalars
    bool, uint8_t, int8_t, uint16_t, int, uint32_t, int64_t, uint64_t, float, double, std::string, Channel,
    MessageType, UniqueID, SessionID, Permissions, NestedPayload,
    // containers of the shapes in use
    std::vector<uint8_t>, std::vector<int>, std::vector<uint32_t>, std::vector<std::string>,
    std::vector<std::optional<Channel>>, std::vector<glm::ivec3>, std::vector<glm::uvec3>,
    std::unordered_map<std::string, std::string>, std::unordered_map<std::string, std::vector<uint8_t>>,
    std::unordered_map<std::string, int>, std::unordered_map<std::string, uint64_t>, std::unordered_set<std::string>,
    std::array<uint8_t, 4>, std::array<uint8_t, 16>, std::array<uint8_t, 4096>, std::array<uint64_t, 4>,
    std::array<std::optional<Channel>, 3>, std::array<std::optional<std::string>, 6>, std::bitset<128>,
    std::optional<Channel>, std::optional<std::string>, glm::ivec2, glm::uvec2, glm::ivec3, glm::vec3, glm::dvec3>;
TYPED_TEST_SUITE(SerialRobustnessTest, Decoded);

TYPED_TEST(SerialRobustnessTest, StaysInsideItsInputAndReEncodesWhatItRead) {
    exercise<TypeParam>(12345);
}

// Bounds on allocated bytes mean nothing if the counter stays at zero, so this test proves that a
// decode of known size is really counted.
TEST(SerialRobustnessAllocationTest, CountingIsActiveUnderTheSanitizers) {
#if SERIAL_COUNT_ALLOCATIONS
    ASSERT_TRUE(hooksInstalled);
    Bytes bytes = serialize(std::vector<uint32_t>(1000, 7));
    // Starts empty, so the decode has to allocate room for the elements itself.
    std::vector<uint32_t> value;
    Outcome outcome = decodeExact(bytes, value);
    EXPECT_EQ(outcome.used, bytes.size());
    // 1000 elements of 4 bytes need at least 4000 bytes. It is a lower bound because a vector may
    // allocate more than its contents.
    EXPECT_GE(outcome.allocated, 4000u);
#else
    (void)hooksInstalled;
    // Skipped rather than passed, so that a build without counting shows in the results.
    GTEST_SKIP() << "allocation counting needs a sanitizer build";
#endif
}

} // namespace serial_robustness_test
