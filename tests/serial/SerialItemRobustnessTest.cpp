// The decoders of item stacks, stores, containers, filter settings and the
// extraction cursor, under random, mutated and truncated input (see
// RobustnessHarness.h). Stacks name registered kinds, stateless and
// stateful, so that the state decoders are reached too.
#include "core/Log.h"
#include "items/ItemContainer.h"
#include "items/ItemFilterState.h"
#include "items/ItemRegistry.h"
#include "panels/ExtractionContext.h"
#include "serial/RobustnessHarness.h"
#include "support/TestItems.h"

namespace {

// A container with its stores declared, as every owner has one.
struct PlayerContainer : ItemContainer {
    PlayerContainer() { withStore("inventory", 8).withStore("trash", 1); }
};

const testitems::Battery& kinds = testitems::registerTestItems();

} // namespace

template<>
struct SerialCodec<PlayerContainer> {
    static constexpr size_t minSize = 4;
    static void encode(std::vector<uint8_t>& out, const PlayerContainer& value) {
        SerialCodec<ItemContainer>::encode(out, value);
    }
    static size_t decode(const uint8_t* data, size_t length, PlayerContainer& value) {
        return SerialCodec<ItemContainer>::decode(data, length, value);
    }
};

namespace robustness {

// Unknown names and unread state bytes decode to less than they spelled;
// stores and containers fill in slots and stores the bytes left out.
template<>
struct Canonical<ItemStack> : std::false_type {};
template<>
struct MayGrow<ItemStack> : std::true_type {};
template<>
struct Canonical<ItemStore> : std::false_type {};
template<>
struct MayGrow<ItemStore> : std::true_type {};
template<>
struct Canonical<PlayerContainer> : std::false_type {};
template<>
struct MayGrow<PlayerContainer> : std::true_type {};
template<>
struct Canonical<ItemFilterConfig> : std::false_type {};
template<>
struct MayGrow<ItemFilterConfig> : std::true_type {};
template<>
struct Canonical<ItemFilterState> : std::false_type {};
template<>
struct MayGrow<ItemFilterState> : std::true_type {};

template<>
struct Blank<ItemStore> {
    static ItemStore make() { return ItemStore(5, ItemStore::Rules::any); }
};

template<>
struct Gen<ItemStack> {
    static void fill(Rng& rng, ItemStack& value) {
        static const char* const names[] = {"main:stick", "main:ironIngot", "main:pickaxe", "main:battery"};
        if (rng.chance(25)) {
            value = ItemStack();
            return;
        }
        value = ItemStack(names[rng.below(std::size(names))], 1 + static_cast<int>(rng.below(256)));
        if (auto* battery = value.getItemAs<testitems::Battery>()) {
            if (rng.chance(70)) {
                testitems::ChargeState& state = battery->charge(value);
                robustness::fill(rng, state.charge);
                robustness::fill(rng, state.label);
            }
        }
    }
};
template<>
struct Gen<ItemStore> {
    static void fill(Rng& rng, ItemStore& value) {
        for (int slot = 0; slot < value.getNumSlots(); ++slot) {
            ItemStack stack;
            robustness::fill(rng, stack);
            value.setStackInSlot(slot, stack);
        }
    }
};
template<>
struct Gen<PlayerContainer> {
    static void fill(Rng& rng, PlayerContainer& value) {
        for (auto& [name, store] : value)
            robustness::fill(rng, store);
    }
};
template<>
struct Gen<ItemFilterConfig> {
    static void fill(Rng& rng, ItemFilterConfig& value) {
        robustness::fill(rng, value.type);
        robustness::fill(rng, value.stacks);
    }
};
template<>
struct Gen<ItemFilterState> {
    static void fill(Rng& rng, ItemFilterState& value) {
        FilterType type;
        robustness::fill(rng, type);
        value.setFilterType(type);
        for (size_t n = rng.below(4); n > 0; --n) {
            ItemStack stack;
            robustness::fill(rng, stack);
            value.addItemFilter(stack);
        }
    }
};
template<>
struct Gen<ExtractionContext> {
    static void fill(Rng& rng, ExtractionContext& value) {
        robustness::fill(rng, value.mode);
        robustness::fill(rng, value.nextSlot);
        robustness::fill(rng, value.storeName);
    }
};

} // namespace robustness

namespace serial_item_robustness_test {

using namespace robustness;

template<typename T>
class SerialItemRobustnessTest : public ::testing::Test {};

using Decoded = ::testing::Types<ItemStack, std::vector<ItemStack>, ItemStore, PlayerContainer, ItemFilterConfig,
                                 ItemFilterState, ExtractionContext>;
TYPED_TEST_SUITE(SerialItemRobustnessTest, Decoded);

TYPED_TEST(SerialItemRobustnessTest, StaysInsideItsInputAndReEncodesWhatItRead) {
    ASSERT_NE(itemRegistry.getItemByName("main:battery"), nullptr);
    (void)kinds;
    // A dropped stack is logged; the log's first line sets up buffers of its
    // own, which no input pays for.
    Log::warn("Robustness run over item decoders.");
    exercise<TypeParam>(97531);
}

} // namespace serial_item_robustness_test
