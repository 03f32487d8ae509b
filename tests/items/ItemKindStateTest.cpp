// Per-stack states of the item kinds: their encodings as the stack encoding
// carries them, round trips, and the states a decoder refuses (values out
// of the kind's range, bags in bags, stacks nested too deep), which drop the
// stack whole while the entry's bytes are still used.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ItemTableSuite.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "items/Backpack.h"
#include "items/Battery.h"
#include "items/BlockItem.h"
#include "items/Capsule.h"
#include "items/ElectricDrill.h"
#include "items/ItemRegistry.h"
#include "items/Jetpack.h"
#include "items/MemoryChip.h"
#include "serial/SerialContainers.h"

namespace item_kind_state_test {

using Bytes = std::vector<uint8_t>;

Bytes le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes text(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The stack encoding of one item of the kind with these state bytes.
Bytes entry(const std::string& name, const Bytes& state) {
    return cat({text(name), {0}, le32(static_cast<uint32_t>(state.size())), state});
}

// The state bytes of an encoded stack.
Bytes stateOf(const ItemStack& stack) {
    Bytes out;
    SerialCodec<ItemStack>::encode(out, stack);
    size_t at = std::strlen(reinterpret_cast<const char*>(out.data())) + 1 + 1 + 4;
    return Bytes(out.begin() + static_cast<long>(at), out.end());
}

ItemStack decoded(const Bytes& bytes, size_t* used = nullptr) {
    ItemStack stack;
    size_t n = SerialCodec<ItemStack>::decode(bytes.data(), bytes.size(), stack);
    if (used) *used = n;
    return stack;
}

template<typename K>
const K& kind(const char* name) {
    return dynamic_cast<const K&>(*itemRegistry.getItemByName(name));
}

class ItemKindStateTest : public testutil::ItemTableSuite {};

MachineConfig sampleConfig() {
    MachineConfig config;
    config.blockName = "main:crate";
    config.displayName = "Crate";
    config.stacks = {ItemStack("main:stick", 5)};
    config.componentConfigs[""] = {1, 2};
    return config;
}

// Each kind's state bytes, and the same stack back from them.
TEST_F(ItemKindStateTest, StatesEncodeAsTheirFormsAndRoundTrip) {
    struct Case {
        const char* what;
        std::function<ItemStack()> make;
        Bytes state;
    };
    const Case cases[] = {
        {"plain", [] { return ItemStack("main:stick", 5); }, {0}},
        {"battery", [] {
             ItemStack s("main:battery", 1);
             kind<Battery>("main:battery").pushEnergy(s, 4321);
             return s;
         }, le32(4321)},
        {"drill", [] {
             ItemStack s("main:electricDrill", 1);
             kind<ElectricDrill>("main:electricDrill").pushEnergy(s, 20000);
             return s;
         }, le32(20000)},
        {"capsule", [] {
             ItemStack s("main:capsuleSmallTin", 1);
             kind<Capsule>("main:capsuleSmallTin").pushFluid(s, "main:water", 2500);
             return s;
         }, cat({text("main:water"), le32(2500)})},
        {"jetpack", [] {
             ItemStack s("main:jetpack", 1);
             kind<Jetpack>("main:jetpack").pushFluid(s, "main:petrol", 10000);
             return s;
         }, cat({text("main:petrol"), le32(10000)})},
        {"tool", [] { return decoded(entry("main:stonePickaxe", le32(127))); }, le32(127)},
        {"shoes", [] { return decoded(entry("main:runningShoes", le32(5184000))); }, le32(5184000)},
        {"fission cell", [] { return decoded(entry("main:uraniumFissionCell", le32(359))); }, le32(359)},
        {"capture cell", [] { return decoded(entry("main:plutoniumCaptureCell", le32(7))); }, le32(7)},
        {"block", [] { return blockRegistry.getBlockByName("main:stone").toItemStack(3); }, text("main:stone")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemStack original = c.make();
        ASSERT_FALSE(original.isEmpty());
        EXPECT_EQ(stateOf(original), c.state);
        Bytes bytes;
        SerialCodec<ItemStack>::encode(bytes, original);
        size_t used = 0;
        ItemStack back = decoded(bytes, &used);
        EXPECT_EQ(used, bytes.size());
        EXPECT_EQ(back, original);
        EXPECT_EQ(stateOf(back), c.state);
    }
}

// A stack of every kind, as another player's client is sent it, reads back
// whole, of its kind and count: what is left of a state is one the kind takes.
// A block stack keeps its block; a backpack leaves its store and label.
TEST_F(ItemKindStateTest, EveryKindShownToOthersReadsBack) {
    for (const std::string& name : itemRegistry.getNamesInOrder()) {
        SCOPED_TRACE(name);
        Item* item = itemRegistry.getItemByName(name);
        std::vector<ItemStack> stacks;
        item->getCheatStacks(ItemStack(item, 1), stacks);
        if (name == "main:block") stacks = {BlockItem::makeStack(blockRegistry.getBlockByName("main:dirt"), 7)};
        for (const ItemStack& stack : stacks) {
            if (stack.isEmpty()) continue;
            const ItemStack shown = item->shownToOthers(stack);
            Bytes bytes;
            SerialCodec<ItemStack>::encode(bytes, shown);
            size_t used = 0;
            const ItemStack back = decoded(bytes, &used);
            EXPECT_EQ(used, bytes.size());
            EXPECT_EQ(back.getItem(), stack.getItem());
            EXPECT_EQ(back.getStackSize(), stack.getStackSize());
        }
    }
    ItemStack dirt = BlockItem::makeStack(blockRegistry.getBlockByName("main:dirt"), 7);
    EXPECT_TRUE(dirt.getItem()->shownToOthers(dirt) == dirt);
    ItemStack pack("main:backpack", 1);
    kind<Backpack>("main:backpack").ownExtra(pack).label = "mine";
    kind<Backpack>("main:backpack").bagStore(pack).setStackInSlot(0, ItemStack("main:stick", 5));
    const ItemStack shownPack = pack.getItem()->shownToOthers(pack);
    EXPECT_NE(kind<Backpack>("main:backpack").extra(shownPack).label, "mine");
    EXPECT_TRUE(kind<Backpack>("main:backpack").bagStore(shownPack).getStackInSlot(0).isEmpty());
}

TEST_F(ItemKindStateTest, MemoryChipCarriesItsSettingsAndColour) {
    const auto& chip = kind<MemoryChip>("main:memoryChip");
    ItemStack stack("main:memoryChip", 1);
    EXPECT_TRUE(chip.isEmpty(stack));
    chip.save(stack, sampleConfig(), RGBABytes{10, 20, 30, 255});
    Bytes state = stateOf(stack);
    Bytes config;
    SerialCodec<MachineConfig>::encode(config, sampleConfig());
    EXPECT_EQ(state, cat({config, {10, 20, 30, 255}}));

    ItemStack back = decoded(entry("main:memoryChip", state));
    ASSERT_FALSE(back.isEmpty());
    EXPECT_FALSE(chip.isEmpty(back));
    EXPECT_EQ(chip.getConfig(back).displayName, "Crate");
    EXPECT_EQ(chip.getConfig(back).stacks, sampleConfig().stacks);
    EXPECT_EQ(chip.getColor(back), (RGBABytes{10, 20, 30, 255}));
    // Chips never compare equal, so they never merge.
    EXPECT_NE(back, stack);
    EXPECT_FALSE(ItemStack("main:memoryChip", 1) == ItemStack("main:memoryChip", 1));

    // Settings without the colour, or with three of its bytes, do not read.
    EXPECT_TRUE(decoded(entry("main:memoryChip", config)).isEmpty());
    EXPECT_TRUE(decoded(entry("main:memoryChip", cat({config, {10, 20, 30}}))).isEmpty());
}

TEST_F(ItemKindStateTest, BackpackCarriesItsStoreLabelAndColour) {
    const auto& bag = kind<Backpack>("main:backpack");
    ItemStack stack("main:backpack", 1);
    bag.bagStore(stack).setStackInSlot(3, ItemStack("main:stick", 5));
    bag.applyBagTransform(stack, "setLabel", text("Tools"));
    bag.applyBagTransform(stack, "setColor", {1, 2, 3, 255});
    Bytes store;
    SerialCodec<ItemStore>::encode(store, bag.bagStore(stack));
    EXPECT_EQ(stateOf(stack), cat({store, text("Tools"), {1, 2, 3, 255}}));

    ItemStack back = decoded(entry("main:backpack", stateOf(stack)));
    ASSERT_FALSE(back.isEmpty());
    EXPECT_EQ(bag.extra(back).label, "Tools");
    EXPECT_EQ(bag.extra(back).color, (RGBABytes{1, 2, 3, 255}));
    EXPECT_EQ(bag.bagStore(back).getStackInSlot(3), ItemStack("main:stick", 5));

    // Saved stores of 25 and 12 slots come back with 20.
    for (int saved : {25, 12}) {
        ItemStore other(saved, ItemStore::Rules::any);
        other.setStackInSlot(saved - 1, ItemStack("main:coal", 2));
        Bytes bytes;
        SerialCodec<ItemStore>::encode(bytes, other);
        ItemStack read = decoded(entry("main:backpack", cat({bytes, text("x"), {0, 0, 0, 255}})));
        ASSERT_FALSE(read.isEmpty()) << saved;
        EXPECT_EQ(bag.bagStore(read).getNumSlots(), 20);
        EXPECT_EQ(bag.bagStore(read).countItems(ItemStack("main:coal", 1)), saved == 12 ? 2 : 0);
    }
}

// States out of the kind's range, a bag inside a bag and truncated states:
// the stack is dropped, and its whole entry is still read.
TEST_F(ItemKindStateTest, StatesOutsideTheKindsRangeDropTheStack) {
    ItemStore inner(20, ItemStore::Rules::any);
    inner.setStackInSlot(0, ItemStack("main:backpack", 1));
    Bytes nested;
    SerialCodec<ItemStore>::encode(nested, inner);
    struct Case {
        const char* name;
        Bytes state;
        bool kept;
    };
    const Case cases[] = {
        {"main:battery", le32(5000), true},
        {"main:battery", le32(5001), false},
        {"main:battery", le32(uint32_t(-1)), false},
        {"main:battery", {1, 0, 0}, false},
        {"main:electricDrill", le32(20000), true},
        {"main:electricDrill", le32(20001), false},
        {"main:capsuleSmallTin", cat({text("main:water"), le32(5000)}), true},
        {"main:capsuleSmallTin", cat({text("main:water"), le32(5001)}), false},
        {"main:capsuleLargeTin", cat({text("main:water"), le32(20000)}), true},
        {"main:capsuleLargeLead", cat({text("main:refu"), le32(20001)}), false},
        {"main:capsuleSmallLead", cat({text("main:oil"), le32(uint32_t(-1))}), false},
        {"main:capsuleSmallTin", text("main:water"), false},
        {"main:jetpack", cat({text("main:petrol"), le32(10000)}), true},
        {"main:jetpack", cat({text("main:petrol"), le32(10001)}), false},
        {"main:stonePickaxe", le32(128), true},
        {"main:stonePickaxe", le32(129), false},
        {"main:basicAxe", le32(9), false},
        {"main:chisel", le32(32), true},
        {"main:runningShoes", le32(5184001), false},
        {"main:runningShoes", le32(uint32_t(-1)), false},
        {"main:uraniumFissionCell", le32(360), true},
        {"main:uraniumFissionCell", le32(361), false},
        {"main:plutoniumFissionCell", le32(181), false},
        {"main:backpack", cat({nested, text("bags"), {1, 2, 3, 4}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " with " << c.state.size() << " state bytes");
        Bytes bytes = cat({entry(c.name, c.state), {0}});
        std::vector<ItemStack> read;
        // The entry is followed by an empty stack, which must still be read.
        Bytes list = cat({le32(2), bytes});
        ASSERT_EQ(SerialCodec<std::vector<ItemStack>>::decode(list.data(), list.size(), read), list.size());
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].isEmpty(), !c.kept);
        EXPECT_TRUE(read[1].isEmpty());
    }
}

// Stacks sit inside the states of other stacks (chips hold settings with
// stacks). Four levels read; a stack on a fifth level fails its entry, so
// the chip holding it is dropped, and the levels above it stay.
TEST_F(ItemKindStateTest, NestingIsCapped) {
    const auto& chip = kind<MemoryChip>("main:memoryChip");
    auto nest = [&](int depth) {
        ItemStack stack("main:stick", 1);
        for (int level = 1; level < depth; ++level) {
            MachineConfig config = sampleConfig();
            config.stacks = {stack};
            ItemStack outer("main:memoryChip", 1);
            chip.save(outer, config, RGBABytes{});
            stack = outer;
        }
        Bytes bytes;
        SerialCodec<ItemStack>::encode(bytes, stack);
        return bytes;
    };
    auto levelsRead = [&](ItemStack stack) {
        int levels = 0;
        while (!stack.isEmpty()) {
            ++levels;
            if (!stack.getItemAs<MemoryChip>())
                break;
            const auto& stacks = chip.getConfig(stack).stacks;
            stack = stacks.empty() ? ItemStack() : stacks[0];
        }
        return levels;
    };
    for (int depth : {2, 4, 5, 8}) {
        SCOPED_TRACE(depth);
        Bytes bytes = nest(depth);
        size_t used = 0;
        ItemStack read = decoded(bytes, &used);
        EXPECT_EQ(used, bytes.size());
        EXPECT_EQ(levelsRead(read), depth <= 4 ? depth : 3);
    }
}

} // namespace item_kind_state_test
