// Every record decoder and every container of records in use, under random,
// mutated and truncated input (see RobustnessHarness.h).
#include "serial/RobustnessHarness.h"
#include "worldgen/FlatWorldGenerator.h"

namespace robustness {

template<>
struct Gen<FlatWorldGenerator::LayerSpec> {
    static void fill(Rng& rng, FlatWorldGenerator::LayerSpec& value) {
        robustness::fill(rng, value.blockName);
        robustness::fill(rng, value.thickness);
    }
};

} // namespace robustness

namespace serial_record_robustness_test {

using namespace robustness;
using testrec::Belt; // the test record, not the world's belt

template<typename T>
class SerialRecordRobustnessTest : public ::testing::Test {};

using Decoded = ::testing::Types<
    Stack, BeltElement, CallBody, PlayerMessage, Sprite, MapPin, Connection, Port, ScheduledSignal, Condition,
    InputRule, Belt, MapCell, std::vector<Stack>, std::vector<std::shared_ptr<Belt>>, std::vector<Port>, std::vector<MapPin>,
    std::vector<InputRule>, std::list<Stack>, std::list<BeltElement>,
    std::map<uint64_t, std::vector<ScheduledSignal>>, std::unordered_map<Channel, Condition>,
    std::unordered_map<uint16_t, std::vector<Port>>, std::array<Condition, 4>, std::array<MapCell, 256>, std::shared_ptr<Belt>,
    FlatWorldGenerator::LayerSpec, std::vector<FlatWorldGenerator::LayerSpec>>;
TYPED_TEST_SUITE(SerialRecordRobustnessTest, Decoded);

TYPED_TEST(SerialRecordRobustnessTest, StaysInsideItsInputAndReEncodesWhatItRead) {
    exercise<TypeParam>(54321);
}

} // namespace serial_record_robustness_test
