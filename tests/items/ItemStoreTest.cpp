#include "items/ItemStore.h"

#include <gtest/gtest.h>

#include <sstream>

#include "items/CompleteItemFilter.h"
#include "items/ItemFilterByStack.h"
#include "panels/ExtractionContext.h"
#include "serial/SerialContainers.h"
#include "support/ItemText.h"
#include "support/TestItems.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rules = ItemStore::Rules;
using testitems::kind;
using testitems::contents;
using testitems::text;

class ItemStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testitems::registerTestItems(); }
};

// Records every slot the store reports, in order.
struct Reports {
    std::vector<int> slots;
    void attach(ItemStore& store) {
        store.withStackUpdatedCallback([this](int slot, const ItemStack&) { slots.push_back(slot); });
    }
};

TEST_F(ItemStoreTest, RulesAcceptWhatTheySay) {
    ItemStore store(4, Rules::any);
    ItemStack empty, stick("main:stick", 1), battery(kind("main:battery"));
    Rules onlyStick = Rules::itemNamed("main:stick");
    Rules energy = Rules::itemExtends<IEnergyContainingItem>();
    struct Case {
        const char* rule;
        Rules rules;
        bool empty, stick, battery;
    } cases[] = {
        {"any", Rules::any, true, true, true},
        {"none", Rules::none, false, false, false},
        {"empty", Rules::empty, true, false, false},
        {"itemNamed", onlyStick, false, true, false},
        {"itemExtends", energy, false, false, true},
        {"not itemNamed", !onlyStick, true, false, true},
        {"itemNamed or itemExtends", onlyStick || energy, false, true, true},
        {"empty or itemExtends", Rules::empty || energy, true, false, true},
        {"not empty and not itemNamed", !Rules::empty && !onlyStick, false, false, true},
        {"slot rule", Rules::Predicate([](const ItemStore&, int slot, const ItemStack&) { return slot == 2; }), false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(c.rules(store, 1, empty), c.empty);
        EXPECT_EQ(c.rules(store, 1, stick), c.stick);
        EXPECT_EQ(c.rules(store, 1, battery), c.battery);
    }

    // The second rule is asked only when the first has not decided.
    int asked = 0;
    Rules counting(Rules::StackPredicate([&asked](const ItemStack&) { return ++asked, true; }));
    (Rules::none && counting)(store, 0, stick);
    (Rules::any || counting)(store, 0, stick);
    EXPECT_EQ(asked, 0);
    (Rules::any && counting)(store, 0, stick);
    (Rules::none || counting)(store, 0, stick);
    EXPECT_EQ(asked, 2);
}

TEST_F(ItemStoreTest, UniqueLooksAtTheOtherSlotsOnly) {
    ItemStore store(6, Rules::unique);
    store.setStackInSlot(5, ItemStack("main:stick", 3));
    EXPECT_FALSE(store.isAllowedStackInSlot(3, ItemStack("main:stick", 1)));
    EXPECT_TRUE(store.isAllowedStackInSlot(5, ItemStack("main:stick", 1)));
    EXPECT_TRUE(store.isAllowedStackInSlot(3, ItemStack("main:ironIngot", 1)));
    EXPECT_TRUE(store.isAllowedStackInSlot(3, ItemStack()));
}

TEST_F(ItemStoreTest, CallbacksAccumulateInTheOrderAdded) {
    ItemStore store(3, Rules::any);
    std::vector<std::string> calls;
    store.withStackUpdatedCallback([&](int slot, const ItemStack& s) { calls.push_back("f" + std::to_string(slot) + text(s)); })
        .withStackUpdatedCallback([&](int slot, const ItemStack&) { calls.push_back("g" + std::to_string(slot)); });
    EXPECT_TRUE(store.setStackInSlot(1, ItemStack("main:stick", 2)));
    EXPECT_EQ(calls, (std::vector<std::string>{"f1main:stick*2", "g1"}));
    // Copies keep the rules and the callbacks.
    ItemStore copy(store);
    copy.setStackInSlot(0, ItemStack());
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(copy, store) << "rules and callbacks are not compared";
}

TEST_F(ItemStoreTest, MissingSlotsFailCleanly) {
    ItemStore store(3, Rules::any);
    Reports reports;
    reports.attach(store);
    for (int slot : {-1, 3, 1 << 30}) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(store.hasSlot(slot));
        EXPECT_TRUE(store.getStackInSlot(slot).isEmpty());
        EXPECT_FALSE(store.setStackInSlot(slot, ItemStack("main:stick", 1)));
        EXPECT_FALSE(store.isAllowedStackInSlot(slot, ItemStack()));
        EXPECT_TRUE(store.at(slot) == store.end());
    }
    EXPECT_TRUE(reports.slots.empty());
    EXPECT_EQ(contents(store), "<empty>, <empty>, <empty>");
}

TEST_F(ItemStoreTest, InsertMergesFirstThenPlacesWhole) {
    {
        // 100 into a store whose slot 2 holds 200: 56 merge, 44 go to slot 0.
        ItemStore store(4, Rules::any);
        store.setStackInSlot(2, ItemStack("main:stick", 200));
        store.setStackInSlot(3, ItemStack("main:ironIngot", 5));
        Reports reports;
        reports.attach(store);
        ItemStack stack("main:stick", 100);
        store.insertStack(stack);
        EXPECT_TRUE(stack.isEmpty());
        EXPECT_EQ(contents(store), "main:stick*44, <empty>, main:stick*256, main:ironIngot*5");
        // Only the slots that took items report, each once.
        EXPECT_EQ(reports.slots, (std::vector<int>{2, 0}));
    }
    {
        // Placing asks the rule; merging does not.
        ItemStore store(3, Rules::Predicate([](const ItemStore&, int slot, const ItemStack&) { return slot != 0; }));
        ItemStack stack("main:stick", 7);
        store.insertStack(stack);
        EXPECT_EQ(contents(store), "<empty>, main:stick*7, <empty>");
    }
    {
        // Empty slots that all refuse: the rest stays with the caller, though
        // canInsertStack (which asks no rule) says it fits.
        ItemStore store(3, Rules::itemNamed("main:ironIngot"));
        store.setStackInSlot(0, ItemStack("main:stick", 250));
        ItemStack stack("main:stick", 10);
        EXPECT_TRUE(store.canInsertStack(stack));
        store.insertStack(stack);
        EXPECT_EQ(text(stack), "main:stick*4");
        EXPECT_EQ(contents(store), "main:stick*256, <empty>, <empty>");
    }
    {
        // A stack of one-to-a-stack items is placed whole.
        ItemStore store(2, Rules::any);
        ItemStack tools("main:pickaxe", 10);
        store.insertStack(tools);
        EXPECT_EQ(contents(store), "main:pickaxe*10, <empty>");
    }
}

TEST_F(ItemStoreTest, CanInsertAndCountItems) {
    ItemStore full(2, Rules::any);
    full.setStackInSlot(0, ItemStack("main:stick", 250));
    full.setStackInSlot(1, ItemStack("main:ironIngot", 3));
    struct Case {
        const char* stack;
        bool fits;
    } cases[] = {{"<empty>", true}, {"main:stick*6", true}, {"main:stick*7", false}, {"main:ironIngot*253", true},
                 {"main:ironIngot*254", false}, {"main:pickaxe*1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stack);
        std::string form = c.stack;
        ItemStack stack = form == "<empty>" ? ItemStack()
                                            : ItemStack(form.substr(0, form.find('*')), std::stoi(form.substr(form.find('*') + 1)));
        EXPECT_EQ(full.canInsertStack(stack), c.fits);
    }

    // An over-full slot takes nothing, and does not make room either.
    ItemStore tools(1, Rules::any);
    tools.setStackInSlot(0, ItemStack("main:pickaxe", 10));
    EXPECT_FALSE(tools.canInsertStack(ItemStack("main:pickaxe", 1)));

    EXPECT_EQ(full.countItems(ItemStack("main:stick", 1)), 250);
    EXPECT_EQ(full.countItems(ItemStack("main:pickaxe", 1)), 0);
    EXPECT_EQ(full.countItems(ItemStack()), 253);
}

TEST_F(ItemStoreTest, ExtractionModes) {
    ItemStore store(4, Rules::any);
    store.setStackInSlot(0, ItemStack("main:ironIngot", 9));
    store.setStackInSlot(1, ItemStack("main:stick", 3));
    store.setStackInSlot(3, ItemStack("main:stick", 3));
    ItemFilterByStack sticks({ItemStack("main:stick", 1)});
    Reports reports;
    reports.attach(store);

    ExtractionContext alternating;
    alternating.mode = ExtractionContext::Mode::Alternating;
    std::vector<uint32_t> cursor;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(text(store.tryExtractItem(sticks, alternating)), "main:stick*1");
        cursor.push_back(alternating.nextSlot);
    }
    EXPECT_EQ(reports.slots, (std::vector<int>{1, 3, 1, 3}));
    EXPECT_EQ(cursor, (std::vector<uint32_t>{2, 0, 2, 0}));

    // A cursor read from a file may point anywhere.
    alternating.nextSlot = 0xFFFFFFFF; // slot 3 of 4
    EXPECT_EQ(text(store.tryExtractItem(sticks, alternating)), "main:stick*1");
    EXPECT_EQ(alternating.nextSlot, 0u);
    EXPECT_EQ(contents(store), "main:ironIngot*9, main:stick*1, <empty>, <empty>");

    // First non-empty: always the lowest slot that matches; the context stays.
    ExtractionContext first;
    first.nextSlot = 2;
    CompleteItemFilter everything;
    EXPECT_EQ(text(store.tryExtractItem(everything, first)), "main:ironIngot*1");
    EXPECT_EQ(text(store.tryExtractItem(sticks, first)), "main:stick*1");
    EXPECT_EQ(first.nextSlot, 2u);
    // Nothing matching: the empty stack, the context unchanged, no report.
    reports.slots.clear();
    EXPECT_TRUE(store.tryExtractItem(sticks, alternating).isEmpty());
    EXPECT_EQ(alternating.nextSlot, 0u);
    EXPECT_TRUE(reports.slots.empty());
    ItemStore none(0, Rules::any);
    EXPECT_TRUE(none.tryExtractItem(everything, ExtractionContext::defaultCtx).isEmpty());
}

TEST_F(ItemStoreTest, BatchesReportEachChangedSlotOncePerFlush) {
    ItemStore store(4, Rules::any);
    store.setStackInSlot(2, ItemStack("main:stick", 5));
    Reports reports;
    reports.attach(store);

    { *store.at(0) = ItemStack("main:stick", 1); }
    EXPECT_EQ(reports.slots, (std::vector<int>{0}));

    // Reading through an iterator reports nothing.
    reports.slots.clear();
    { EXPECT_EQ(store.at(2)->getStackSize(), 5); }
    EXPECT_TRUE(reports.slots.empty());

    // Many changes to one slot: one report per flush; a flush in between
    // splits them.
    {
        ItemStore::iterator it = store.at(2);
        it->setStackSize(4);
        it->setStackSize(3);
        it.flush();
        EXPECT_EQ(reports.slots, (std::vector<int>{2}));
        it->setStackSize(2);
        ItemStore::iterator copy = it; // shares the batch
        (void)copy;
    }
    EXPECT_EQ(reports.slots, (std::vector<int>{2, 2}));

    // begin() and end() are two live batches: the first to flush reports
    // each change, the other does not report it again.
    reports.slots.clear();
    for (ItemStack& slot : store)
        if (!slot.isEmpty())
            slot.setStackSize(1);
    EXPECT_EQ(reports.slots, (std::vector<int>{0, 2}));

    // A slot reported directly while a batch is live is not reported again
    // by that batch; one changed through it afterwards is.
    reports.slots.clear();
    {
        ItemStore::iterator held = store.at(0);
        store.setStackInSlot(1, ItemStack("main:stick", 9));
        store.setStackInSlot(0, ItemStack("main:stick", 8));
        held.flush();
        EXPECT_EQ(reports.slots, (std::vector<int>{1, 0}));
        held->setStackSize(7);
    }
    EXPECT_EQ(reports.slots, (std::vector<int>{1, 0, 0}));

    // A change the callback makes to the slot it is told about is reported
    // by the batch it was made through, not again by the one that called.
    ItemStore echo(2, Rules::any);
    int calls = 0;
    bool echoed = false;
    echo.withStackUpdatedCallback([&](int slot, const ItemStack&) {
        ++calls;
        if (slot == 1 && !echoed) {
            echoed = true;
            echo.at(1)->rekey();
        }
    });
    {
        ItemStore::iterator it = echo.at(1);
        it->rekey();
        it.flush();
        EXPECT_EQ(calls, 2);
        it.flush();
    }
    EXPECT_EQ(calls, 2);
}

// The store hands a released batch out again: each new batch snapshots the
// slots as they are when it is made, a batch still held is never handed out
// twice, one flushing for its last holder stays its own while the callback
// reaches slots, and a copied store's batches work on the copy.
TEST_F(ItemStoreTest, ReusedBatchesStartFromTheirOwnSnapshot) {
    ItemStore store(3, Rules::any);
    Reports reports;
    reports.attach(store);
    { *store.at(0) = ItemStack("main:stick", 1); }
    // Changed directly between two batches: the next batch does not report it.
    store.setStackInSlot(1, ItemStack("main:stick", 2));
    reports.slots.clear();
    { store.at(2)->rekey(); }
    EXPECT_EQ(reports.slots, (std::vector<int>{2}));

    // Two held at once are two batches, each with its own snapshot: the
    // second's change, reported as it goes, is not reported again by the
    // first, older one.
    reports.slots.clear();
    {
        ItemStore::iterator first = store.at(0);
        {
            ItemStore::iterator second = store.at(1);
            second->rekey();
        }
        EXPECT_EQ(reports.slots, (std::vector<int>{1}));
        first->rekey();
        ItemStore::iterator third = store.at(2);
        third = first; // gives its own batch back, shares the first one's
        EXPECT_EQ(reports.slots, (std::vector<int>{1}));
    }
    EXPECT_EQ(reports.slots, (std::vector<int>{1, 0}));

    // A callback reaching a slot while the last holder's batch flushes gets
    // a batch of its own, which reports slot 2; the flushing one, whose
    // snapshot is older, does not report it again.
    int calls = 0;
    store.withStackUpdatedCallback([&](int slot, const ItemStack&) {
        ++calls;
        if (slot == 0) store.at(2)->rekey();
    });
    reports.slots.clear();
    { store.at(0)->rekey(); }
    EXPECT_EQ(reports.slots, (std::vector<int>{0, 2}));
    EXPECT_EQ(calls, 2);

    // A copy made while a batch is held reaches its own slots through its own batches.
    ItemStore plain(2, Rules::any);
    Reports original;
    original.attach(plain);
    ItemStore::iterator held = plain.at(0);
    ItemStore copy = plain;
    *copy.at(1) = ItemStack("main:stick", 7);
    EXPECT_EQ(contents(copy), "<empty>, main:stick*7");
    EXPECT_EQ(contents(plain), "<empty>, <empty>");
    // The copy's callback is a copy of the original's.
    EXPECT_EQ(original.slots, (std::vector<int>{1}));
}

TEST_F(ItemStoreTest, EncodingAndDecoding) {
    ItemStore store(3, Rules::any);
    store.setStackInSlot(1, ItemStack("main:stick", 5));
    Bytes bytes = serialize(store);
    Bytes stick = serialize(ItemStack("main:stick", 5));
    Bytes expected{0x03, 0, 0, 0, 0x00};
    expected.insert(expected.end(), stick.begin(), stick.end());
    expected.push_back(0x00);
    EXPECT_EQ(bytes, expected);

    auto stacks = [](std::initializer_list<int> counts) {
        std::vector<ItemStack> list;
        for (int count : counts)
            list.emplace_back("main:stick", count);
        return serialize(list);
    };
    struct Case {
        const char* what;
        Bytes input;
        std::string after;
    } cases[] = {
        {"fewer stacks than slots", stacks({1, 2, 3}), "main:stick*1, main:stick*2, main:stick*3, <empty>, <empty>"},
        {"more stacks than slots", stacks({1, 2, 3, 4, 5, 6, 7}),
         "main:stick*1, main:stick*2, main:stick*3, main:stick*4, main:stick*5"},
        {"no stacks", stacks({}), "<empty>, <empty>, <empty>, <empty>, <empty>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemStore target(5, Rules::any);
        target.setStackInSlot(4, ItemStack("main:ironIngot", 1));
        Reports reports;
        reports.attach(target);
        EXPECT_EQ(SerialCodec<ItemStore>::decode(c.input.data(), c.input.size(), target), c.input.size());
        EXPECT_EQ(contents(target), c.after);
        EXPECT_TRUE(reports.slots.empty()) << "decoding fires no callback";
    }

    // A broken entry leaves the store as it was; a decoded slot counts as
    // changed for a live batch.
    ItemStore target(2, Rules::any);
    target.setStackInSlot(0, ItemStack("main:ironIngot", 1));
    for (Bytes broken : {Bytes{0x02, 0, 0, 0, 0x00}, Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x00}, Bytes{0x02, 0, 0}}) {
        EXPECT_EQ(SerialCodec<ItemStore>::decode(broken.data(), broken.size(), target), 0u);
        EXPECT_EQ(contents(target), "main:ironIngot*1, <empty>");
    }
    Reports reports;
    reports.attach(target);
    {
        ItemStore::iterator batch = target.begin();
        Bytes two = stacks({2});
        ASSERT_EQ(SerialCodec<ItemStore>::decode(two.data(), two.size(), target), two.size());
    }
    EXPECT_EQ(reports.slots, (std::vector<int>{0, 1}));

    // Settled after the decode, the batch reports nothing of it.
    reports.slots.clear();
    {
        ItemStore::iterator batch = target.begin();
        Bytes one = stacks({1});
        ASSERT_EQ(SerialCodec<ItemStore>::decode(one.data(), one.size(), target), one.size());
        batch.settle();
    }
    EXPECT_TRUE(reports.slots.empty());
}

} // namespace
