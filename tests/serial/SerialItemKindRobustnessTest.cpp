// The stack decoder over every stateful kind of the item table (batteries,
// tools, capsules, the jetpack, shoes, reactor cells, memory chips,
// backpacks, block items), under random, mutated and truncated input (see
// RobustnessHarness.h).
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "core/Log.h"
#include "items/Backpack.h"
#include "items/Battery.h"
#include "items/Capsule.h"
#include "items/ElectricDrill.h"
#include "items/ItemRegistry.h"
#include "items/Jetpack.h"
#include "items/MemoryChip.h"
#include "serial/RobustnessHarness.h"
#include "support/TestItems.h"

namespace serial_item_kind_robustness_test {

// A stack of the game's own kinds (a type of its own, so that its values
// are generated apart from the test kinds' stacks).
struct KindStack {
    ItemStack stack;
};

} // namespace serial_item_kind_robustness_test

using serial_item_kind_robustness_test::KindStack;

template<>
struct SerialCodec<KindStack> {
    static constexpr size_t minSize = 1;
    static void encode(std::vector<uint8_t>& out, const KindStack& value) {
        SerialCodec<ItemStack>::encode(out, value.stack);
    }
    static size_t decode(const uint8_t* data, size_t length, KindStack& value) {
        return SerialCodec<ItemStack>::decode(data, length, value.stack);
    }
};

namespace robustness {

// Dropped states and unknown names read as less than they spelled; a bag's
// store fills in its slots.
template<>
struct Canonical<KindStack> : std::false_type {};
template<>
struct MayGrow<KindStack> : std::true_type {};

namespace kind_stacks {

// A stack of the kind read from `state`, for states no setter reaches.
ItemStack decodedWith(const std::string& name, uint32_t value) {
    std::vector<uint8_t> bytes(name.begin(), name.end());
    bytes.push_back(0);
    bytes.push_back(0);
    for (uint32_t v : {4u, value})
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(v >> (8 * k)));
    ItemStack stack;
    SerialCodec<ItemStack>::decode(bytes.data(), bytes.size(), stack);
    return stack;
}

const char* const fluids[] = {"main:water", "main:oil", "main:petrol", "main:refu", "main:plutonium"};

ItemStack plain(Rng& rng) {
    static const char* const names[] = {"main:stick", "main:coal", "main:blueDye", "main:apple", "main:coil"};
    return ItemStack(names[rng.below(std::size(names))], 1 + static_cast<int>(rng.below(256)));
}

ItemStack make(Rng& rng, int depth);

ItemStack chip(Rng& rng, int depth) {
    ItemStack stack("main:memoryChip", 1);
    MachineConfig config;
    fill(rng, config.blockName);
    fill(rng, config.displayName);
    for (size_t n = rng.below(3); n > 0; --n)
        config.stacks.push_back(depth < 3 ? make(rng, depth + 1) : plain(rng));
    for (size_t n = rng.below(3); n > 0; --n) {
        std::string key;
        fill(rng, key);
        fill(rng, config.componentConfigs[key]);
    }
    RGBABytes color;
    fill(rng, color);
    stack.getItemAs<MemoryChip>()->save(stack, config, color);
    return stack;
}

ItemStack backpack(Rng& rng) {
    ItemStack stack("main:backpack", 1);
    auto* bag = stack.getItemAs<Backpack>();
    for (size_t n = rng.below(5); n > 0; --n)
        bag->bagStore(stack).setStackInSlot(static_cast<int>(rng.below(20)), plain(rng));
    std::string label;
    fill(rng, label);
    std::vector<uint8_t> value(label.begin(), label.end());
    value.push_back(0);
    bag->applyBagTransform(stack, "setLabel", value);
    return stack;
}

ItemStack make(Rng& rng, int depth) {
    switch (rng.below(12)) {
    case 0: return ItemStack();
    case 1: return plain(rng);
    case 2: {
        ItemStack s("main:battery", 1);
        s.getItemAs<Battery>()->pushEnergy(s, static_cast<int>(rng.below(5001)));
        return s;
    }
    case 3: {
        ItemStack s("main:electricDrill", 1);
        s.getItemAs<ElectricDrill>()->pushEnergy(s, static_cast<int>(rng.below(20001)));
        return s;
    }
    case 4: {
        static const char* const names[] = {"main:capsuleSmallTin", "main:capsuleLargeTin", "main:capsuleSmallLead",
                                            "main:capsuleLargeLead"};
        ItemStack s(names[rng.below(4)], 1);
        s.getItemAs<Capsule>()->pushFluid(s, fluids[rng.below(5)], static_cast<int>(rng.below(20001)));
        return s;
    }
    case 5: {
        ItemStack s("main:jetpack", 1);
        s.getItemAs<Jetpack>()->pushFluid(s, "main:petrol", static_cast<int>(rng.below(10001)));
        return s;
    }
    case 6: {
        static const char* const tools[] = {"main:chisel", "main:stonePickaxe", "main:diamondAxe"};
        return decodedWith(tools[rng.below(3)], static_cast<uint32_t>(rng.below(33)));
    }
    case 7: return decodedWith("main:runningShoes", static_cast<uint32_t>(rng.below(5184001)));
    case 8: return decodedWith(rng.chance(50) ? "main:uraniumFissionCell" : "main:plutoniumCaptureCell",
                               static_cast<uint32_t>(rng.below(181)));
    case 9: return chip(rng, depth);
    case 10: return backpack(rng);
    default: return blockRegistry.getBlockByName("main:stone").toItemStack(1 + static_cast<int>(rng.below(256)));
    }
}

} // namespace kind_stacks

template<>
struct Gen<KindStack> {
    static void fill(Rng& rng, KindStack& value) { value.stack = kind_stacks::make(rng, 1); }
};

} // namespace robustness

namespace serial_item_kind_robustness_test {

TEST(SerialItemKindRobustnessTest, StaysInsideItsInputAndReEncodesWhatItRead) {
    // The game's kinds replace the test kinds of this folder for the run.
    bool ownFluids = fluidRegistry.getTotalFluids() == 0;
    bool ownBlocks = !blockRegistry.isValidBlock("main:stone");
    if (ownFluids) fluidRegistry.registerAllFluids();
    if (ownBlocks) blockRegistry.registerAllBlocks();
    itemRegistry.registerAllItems();
    Log::warn("Robustness run over the item kinds' states.");
    robustness::exercise<KindStack>(24680);
    testitems::registerTestItems();
    if (ownBlocks) blockRegistry.shutdown();
    if (ownFluids) fluidRegistry.shutdown();
}

} // namespace serial_item_kind_robustness_test
