/*
 * Checks a container of named item stores: declaring and looking up stores, reporting slot changes
 * together with the store's name, and the byte form a container is saved in. The encoding tests
 * build the expected bytes by hand, a little-endian store count and then for each store its name,
 * a 00 and its serialized stacks, and decode them into containers with other declarations. Entries
 * are matched to declared stores by name, so a container has its stores declared before it
 * decodes. The fixture registers the test items once for the suite, because the stacks name their
 * kinds by string.
 */
#include "items/ItemContainer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "serial/SerialContainers.h"
#include "support/ByteUtil.h"
#include "support/ItemText.h"
#include "support/TestItems.h"

namespace itemcontainertest {

using Bytes = std::vector<uint8_t>;
using testitems::contents;
using testitems::text;
using testutil::cat;

class ItemContainerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testitems::registerTestItems(); }
};

// A player's inventory layout.
void declarePlayer(ItemContainer& container) {
    // The order of these calls is the order getOrderedStores() reports. The 7 equipment slots
    // carry a rule that admits only kinds with IEnergyContainingItem, so a battery fits there and
    // a stick does not.
    container.withStore("inventory", 50)
        .withStore("equipment", uint64_t{7}, ItemStore::Rules::itemExtends<IEnergyContainingItem>())
        .withStore("trash", 1);
}

TEST_F(ItemContainerTest, ForwardsChangesWithTheStoreName) {
    ItemContainer container;
    declarePlayer(container);
    EXPECT_EQ(container.getOrderedStores(), (std::vector<std::string>{"inventory", "equipment", "trash"}));
    EXPECT_EQ(container.store("equipment").getNumSlots(), 7);
    EXPECT_FALSE(container.store("equipment").isAllowedStackInSlot(0, ItemStack("main:stick", 1)));

    // A callback set after the stores were declared still hears them.
    std::vector<std::string> heard;
    container.withStackUpdatedCallback([&](const std::string& name, int slot, const ItemStack& stack) {
        heard.push_back(name + ":" + std::to_string(slot) + ":" + text(stack));
    });
    container.store("inventory").setStackInSlot(3, ItemStack("main:stick", 2));
    { *container.store("trash").at(0) = ItemStack("main:ironIngot", 1); }
    // Both ways of changing a slot are heard: setStackInSlot(), and the write through what at(0)
    // returns, which has been reported by the time its block ends.
    EXPECT_EQ(heard, (std::vector<std::string>{"inventory:3:main:stick*2", "trash:0:main:ironIngot*1"}));

    // Replaced, not chained.
    int second = 0;
    container.withStackUpdatedCallback([&](const std::string&, int, const ItemStack&) { heard.push_back("first"); });
    container.withStackUpdatedCallback([&](const std::string&, int, const ItemStack&) { ++second; });
    // Slot 0 was empty before and stays empty, yet the callback runs: setting a slot reports even
    // when its stack does not change.
    container.store("inventory").setStackInSlot(0, ItemStack());
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(second, 1);
}

TEST_F(ItemContainerTest, UndeclaredNames) {
    ItemContainer container;
    declarePlayer(container);
    // For an unknown name store() throws while findStore() gives null, so code that cannot be sure
    // of a name has to ask findStore().
    EXPECT_THROW(container.store("backpack"), std::out_of_range);
    EXPECT_EQ(container.findStore("backpack"), nullptr);
    EXPECT_EQ(container.findStore("trash"), &container.store("trash"));
    const ItemContainer& read = container;
    EXPECT_EQ(read.findStore(""), nullptr);
}

TEST_F(ItemContainerTest, EncodingAndDecoding) {
    ItemContainer one;
    one.withStore("trash", 1);
    one.store("trash").setStackInSlot(0, ItemStack("main:stick", 5));
    Bytes stick = serialize(ItemStack("main:stick", 5));
    // Count 1, the name with its closing 00, the slot count 1 in four bytes, then the one stack.
    EXPECT_EQ(serialize(one), cat({{0x01, 0, 0, 0, 't', 'r', 'a', 's', 'h', 0x00, 0x01, 0, 0, 0}, stick}));

    // "inventory" and a store this build no longer has, into a container that
    // declares "inventory" and "trash".
    std::vector<ItemStack> saved{ItemStack("main:ironIngot", 4), ItemStack(), ItemStack("main:stick", 9)};
    // A serialized vector of stacks has the same form as the body of a store, so it can stand in
    // for a saved store of three slots.
    Bytes entries = cat({{0x02, 0, 0, 0}, {'o', 'l', 'd', 0x00}, serialize(saved), {'i', 'n', 'v', 'e', 'n', 't', 'o', 'r',
                         'y', 0x00}, serialize(saved)});
    ItemContainer container;
    container.withStore("inventory", 2).withStore("trash", 1);
    // Filled before the decode to show that a declared store without an entry in the bytes keeps
    // what it holds.
    container.store("trash").setStackInSlot(0, ItemStack("main:pickaxe", 1));
    int heard = 0;
    container.withStackUpdatedCallback([&](const std::string&, int, const ItemStack&) { ++heard; });
    // The result is the number of bytes read. It covers the whole input, including the undeclared
    // store and the third stack, for which the two declared slots have no room.
    EXPECT_EQ(SerialCodec<ItemContainer>::decode(entries.data(), entries.size(), container), entries.size());
    EXPECT_EQ(contents(container.store("inventory")), "main:ironIngot*4, <empty>") << "cut to the declared slots";
    EXPECT_EQ(contents(container.store("trash")), "main:pickaxe*1");
    EXPECT_EQ(heard, 0);

    // No stores: four bytes, nothing changes.
    Bytes none{0, 0, 0, 0};
    EXPECT_EQ(SerialCodec<ItemContainer>::decode(none.data(), none.size(), container), 4u);
    EXPECT_EQ(contents(container.store("trash")), "main:pickaxe*1");

    // Round trip of a whole layout.
    ItemContainer player, back;
    declarePlayer(player);
    declarePlayer(back);
    // Slot 49 is the last of 50 and slot 6 the last of 7, so a slot count that is off by one would
    // lose a stack. A stack size of 256 does not fit in a single byte.
    player.store("inventory").setStackInSlot(49, ItemStack("main:stick", 256));
    player.store("equipment").setStackInSlot(6, ItemStack(testitems::kind("main:battery")));
    Bytes bytes = serialize(player);
    ASSERT_EQ(SerialCodec<ItemContainer>::decode(bytes.data(), bytes.size(), back), bytes.size());
    for (const std::string& name : player.getOrderedStores())
        EXPECT_EQ(back.store(name), player.store(name)) << name;
}

// A store the container does not declare is kept as read and written again
// after the declared ones, so that a save loses none of its items; read
// again, it replaces what was kept under its name.
TEST_F(ItemContainerTest, UndeclaredStoresAreKept) {
    std::vector<ItemStack> old{ItemStack("main:ironIngot", 4), ItemStack(), ItemStack("main:stick", 9)};
    Bytes oldForm = serialize(old);
    Bytes trashForm = serialize(std::vector<ItemStack>{ItemStack("main:stick", 1)});
    Bytes entries = cat({{0x02, 0, 0, 0}, {'o', 'l', 'd', 0x00}, oldForm, {'t', 'r', 'a', 's', 'h', 0x00}, trashForm});
    ItemContainer container;
    container.withStore("trash", 1);
    ASSERT_EQ(SerialCodec<ItemContainer>::decode(entries.data(), entries.size(), container), entries.size());
    EXPECT_EQ(container.findStore("old"), nullptr);
    EXPECT_EQ(container.getOrderedStores(), std::vector<std::string>{"trash"});
    // What is kept is the body as bytes, equal to the input, and not a list of decoded stacks.
    EXPECT_EQ(container.getUndeclaredStores(), (std::vector<ItemContainer::KeptStore>{{"old", oldForm}}));

    Bytes saved = serialize(container);
    // The input had "old" first; written again, the declared "trash" comes before it.
    EXPECT_EQ(saved, cat({{0x02, 0, 0, 0}, {'t', 'r', 'a', 's', 'h', 0x00}, trashForm, {'o', 'l', 'd', 0x00}, oldForm}));
    ItemContainer later;
    // Once "old" is declared, its kept bytes are read like those of any other store, and nothing
    // remains to be kept aside.
    later.withStore("trash", 1).withStore("old", 3);
    ASSERT_EQ(SerialCodec<ItemContainer>::decode(saved.data(), saved.size(), later), saved.size());
    EXPECT_EQ(contents(later.store("old")), "main:ironIngot*4, <empty>, main:stick*9");
    EXPECT_TRUE(later.getUndeclaredStores().empty());

    // A body of four zero bytes is a store with no slots. The container already keeps an "old", so
    // this entry has to take its place and not stand beside it.
    Bytes emptied = cat({{0x01, 0, 0, 0}, {'o', 'l', 'd', 0x00}, {0, 0, 0, 0}});
    ASSERT_EQ(SerialCodec<ItemContainer>::decode(emptied.data(), emptied.size(), container), emptied.size());
    EXPECT_EQ(container.getUndeclaredStores(), (std::vector<ItemContainer::KeptStore>{{"old", {0, 0, 0, 0}}}));
}

// Whichever part breaks, the decode returns 0. The body cut short promises two stacks and has one
// byte left for them; the declared store promises five and has none. With the huge count, "x"
// reads as a store of no slots and the second entry finds no bytes.
TEST_F(ItemContainerTest, ABrokenEntryStopsTheDecode) {
    ItemContainer container;
    container.withStore("inventory", 2);
    struct Case {
        const char* what;
        Bytes input;
    } cases[] = {
        {"fewer than four bytes", {0x01, 0, 0}},
        {"a name without its 00", {0x01, 0, 0, 0, 'i', 'n'}},
        {"a store body cut short", {0x01, 0, 0, 0, 'x', 0x00, 0x02, 0, 0, 0, 0x00}},
        {"a declared store cut short", cat({{0x01, 0, 0, 0}, {'i', 'n', 'v', 'e', 'n', 't', 'o', 'r', 'y', 0x00}, {0x05, 0, 0, 0}})},
        // The count promises four billion entries: the first one that does
        // not read ends the decode, nothing loops over the rest.
        {"a huge count", {0xFF, 0xFF, 0xFF, 0xFF, 'x', 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SerialCodec<ItemContainer>::decode(c.input.data(), c.input.size(), container), 0u);
    }
}

} // namespace itemcontainertest
