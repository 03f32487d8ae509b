/*
 * Checks the item filter settings and the filter made from them: which stacks pass for a filter
 * type and its list, how the filter by name searches, and what edits, the size cap and decoding do
 * to the state. ItemFilterState holds a type and a list of stacks, and getFilter() answers by the
 * settings as they are after the latest edit or decode. Its change count rises with an accepted
 * edit and also with a decode, even a failed one, so the tests use it to tell an applied change
 * from a refused one.
 */
#include "items/ItemFilterState.h"

#include <gtest/gtest.h>

#include "items/CompleteItemFilter.h"
#include "items/InvertedItemFilter.h"
#include "items/ItemFilterByName.h"
#include "items/ItemFilterByStack.h"
#include "serial/SerialContainers.h"
#include "support/TestItems.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ItemFilterStateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testitems::registerTestItems(); }
};

TEST_F(ItemFilterStateTest, FilterTypesAndLists) {
    // The probe sizes differ from the listed ones on purpose: a listed stack of 1 stick matches
    // this stack of 3, so the comparison goes by kind and not by size. An empty stack in a list
    // matches whatever it is compared with, which makes Only pass all three probes and AllExcept
    // none.
    const ItemStack stick("main:stick", 3), ingot("main:ironIngot", 1), empty;
    struct Case {
        const char* what;
        FilterType type;
        std::vector<ItemStack> list;
        // The expected answers for the three probe stacks, in their order above.
        bool stick, ingot, empty;
    } cases[] = {
        {"all, empty list", FilterType::All, {}, true, true, true},
        {"all, with a list", FilterType::All, {ItemStack("main:stick", 1)}, true, true, true},
        {"only, empty list", FilterType::Only, {}, false, false, false},
        {"all except, empty list", FilterType::AllExcept, {}, true, true, true},
        {"only sticks", FilterType::Only, {ItemStack("main:stick", 1)}, true, false, false},
        {"all but sticks", FilterType::AllExcept, {ItemStack("main:stick", 1)}, false, true, true},
        {"only, list holding an empty stack", FilterType::Only, {ItemStack()}, true, true, true},
        {"all except, list holding an empty stack", FilterType::AllExcept, {ItemStack()}, false, false, false},
        {"an unknown type acts as only", static_cast<FilterType>(7), {ItemStack("main:ironIngot", 1)}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each row, so that the list holds this row's stacks and no others.
        ItemFilterState state;
        state.setFilterType(c.type);
        for (const ItemStack& listed : c.list)
            ASSERT_TRUE(state.addItemFilter(listed));
        EXPECT_EQ(state.getFilter().matches(stick), c.stick);
        EXPECT_EQ(state.getFilter().matches(ingot), c.ingot);
        EXPECT_EQ(state.getFilter().matches(empty), c.empty);
    }
    // The reason why AllExcept with an empty list passes everything: a stack filter without stacks
    // matches nothing, and the inversion turns that into a match.
    EXPECT_TRUE(InvertedItemFilter(std::make_unique<ItemFilterByStack>(std::vector<ItemStack>{})).matches(stick));
}

TEST_F(ItemFilterStateTest, FilterByName) {
    ItemFilterByName filter("IrOn");
    // The query is stored in lower case, and the search ignores the case of names too, as "TY"
    // finds Empty.
    EXPECT_EQ(filter.getQuery(), "iron");
    const ItemStack ingot("main:ironIngot", 1), stick("main:stick", 1), hidden("main:hidden", 1), empty;
    // The query may match anywhere in the name, also across a space: "n i" is found in "iron
    // ingot". The whole query has to be there, so "stick and more" does not find the stick.
    struct Case {
        const char* query;
        bool ingot, stick, hidden, empty;
    } cases[] = {
        {"IrOn", true, false, false, false},  {"iron ingot", true, false, false, false},
        {"", true, true, false, true},        {"n i", true, false, false, false},
        {"hidden", false, false, false, false}, {"stick and more", false, false, false, false},
        {"TY", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        filter.setQuery(c.query);
        EXPECT_EQ(filter.matches(ingot), c.ingot);
        EXPECT_EQ(filter.matches(stick), c.stick);
        EXPECT_EQ(filter.matches(hidden), c.hidden) << "a name beginning with < never matches";
        EXPECT_EQ(filter.matches(empty), c.empty) << "the empty stack is called Empty";
    }
}

TEST_F(ItemFilterStateTest, EveryEditCountsAndRebuilds) {
    ItemFilterState state;
    EXPECT_EQ(state.getChangeCount(), 0u);
    // A new state starts with the filter that lets everything through. The pointer cast gives null
    // for another filter class, so a wrong one fails the check instead of throwing.
    EXPECT_NE(dynamic_cast<const CompleteItemFilter*>(&state.getFilter()), nullptr);

    state.setFilterType(FilterType::All);
    EXPECT_EQ(state.getChangeCount(), 1u) << "the same type still counts";
    state.setFilterType(FilterType::Only);
    ASSERT_TRUE(state.addItemFilter(ItemStack("main:stick", 1)));
    ASSERT_TRUE(state.addItemFilter(ItemStack("main:ironIngot", 1)));
    // Four edits so far: All again, Only, the stick and the ingot.
    EXPECT_EQ(state.getChangeCount(), 4u);
    EXPECT_TRUE(state.getFilter().matches(ItemStack("main:ironIngot", 9)));

    // One below the list, one just past its two entries and one far beyond.
    for (int index : {-1, 2, 1 << 30})
        state.removeItemFilter(index);
    EXPECT_EQ(state.getChangeCount(), 4u) << "an index outside the list changes nothing";
    state.removeItemFilter(0);
    EXPECT_EQ(state.getChangeCount(), 5u);
    ASSERT_EQ(state.getConfig().stacks.size(), 1u);
    // The filter is fetched again after each edit, since an edit rebuilds it.
    EXPECT_FALSE(state.getFilter().matches(ItemStack("main:stick", 1)));
    EXPECT_TRUE(state.getFilter().matches(ItemStack("main:ironIngot", 1)));
}

TEST_F(ItemFilterStateTest, TheListIsCappedToWhatFitsAFrame) {
    ItemFilterState state;
    int added = 0;
    // The loop ends when addItemFilter() refuses a stack. The same ingot is added each time, so
    // duplicates are accepted.
    while (state.addItemFilter(ItemStack("main:ironIngot", 1)))
        ++added;
    Bytes bytes = serialize(state);
    EXPECT_LE(bytes.size(), ItemFilterState::maxEncodedSize);
    // The cap is not reached early either: one more stack of this size would exceed it.
    EXPECT_GT(bytes.size() + serialize(ItemStack("main:ironIngot", 1)).size(), ItemFilterState::maxEncodedSize);
    EXPECT_EQ(state.getConfig().stacks.size(), static_cast<size_t>(added));
    uint64_t count = state.getChangeCount();
    EXPECT_FALSE(state.addItemFilter(ItemStack("main:ironIngot", 1)));
    EXPECT_EQ(state.getChangeCount(), count) << "a refused stack changes nothing";
    EXPECT_EQ(state.getConfig().stacks.size(), static_cast<size_t>(added));
    // Removing an ingot frees the bytes the next one needs, so the list accepts it again.
    state.removeItemFilter(0);
    EXPECT_TRUE(state.addItemFilter(ItemStack("main:ironIngot", 1)));
}

TEST_F(ItemFilterStateTest, EncodingAndDecoding) {
    ItemFilterState state;
    state.setFilterType(FilterType::AllExcept);
    state.addItemFilter(ItemStack("main:stick", 5));
    // Type byte 2 for AllExcept, then the list length 1 in four bytes, low byte first.
    Bytes expected{0x02, 0x01, 0, 0, 0};
    Bytes stick = serialize(ItemStack("main:stick", 5));
    expected.insert(expected.end(), stick.begin(), stick.end());
    EXPECT_EQ(serialize(state), expected);
    // State and config share one byte form, so the change count is not saved.
    EXPECT_EQ(serialize(state.getConfig()), expected);

    ItemFilterState back;
    ASSERT_EQ(SerialCodec<ItemFilterState>::decode(expected.data(), expected.size(), back), expected.size());
    EXPECT_EQ(back.getConfig().type, FilterType::AllExcept);
    EXPECT_EQ(back.getConfig().stacks, state.getConfig().stacks);
    EXPECT_FALSE(back.getFilter().matches(ItemStack("main:stick", 1)));
    // The whole decode counts once, not once for the type and again for the stack.
    EXPECT_EQ(back.getChangeCount(), 1u);

    // No bytes: fails, the type stays, the filter is rebuilt and counted.
    EXPECT_EQ(SerialCodec<ItemFilterState>::decode(expected.data(), 0, back), 0u);
    EXPECT_EQ(back.getConfig().type, FilterType::AllExcept);
    EXPECT_EQ(back.getChangeCount(), 2u);

    // A broken list: fails; the type byte was taken over, the list kept.
    Bytes broken{0x01, 0x02, 0, 0, 0, 0x00};
    // The bytes name type 1 and promise two stacks, but only one byte is left for them.
    EXPECT_EQ(SerialCodec<ItemFilterState>::decode(broken.data(), broken.size(), back), 0u);
    EXPECT_EQ(back.getConfig().type, FilterType::Only);
    EXPECT_EQ(back.getConfig().stacks.size(), 1u);
    EXPECT_EQ(back.getChangeCount(), 3u);
    // The kept list, one stick, now works under the new type: AllExcept refused the stick before
    // this decode and Only passes it.
    EXPECT_TRUE(back.getFilter().matches(ItemStack("main:stick", 1))) << "the filter follows the settings";

    ItemFilterConfig config;
    EXPECT_EQ(SerialCodec<ItemFilterConfig>::decode(broken.data(), 0, config), 0u);
    EXPECT_EQ(serialize(config), (Bytes{0x00, 0, 0, 0, 0}));
}

} // namespace
