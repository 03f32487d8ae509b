/*
 * Checks stacks of items: their byte encoding, the limits on their counts, the moves between two
 * stacks, equality, options and the change counter. Two paths build most stacks: the constructors,
 * and parse, which reads the short text that text() is compared with, so a table row can state a
 * whole stack as a string. Encoding tests compare serialize with hand-written bytes and feed
 * damaged bytes to the decoder. The item kinds are shared by all tests in the process, so a change
 * made to a kind outlives the test that made it. The global operator new is replaced to count
 * allocations.
 */
#include "items/ItemStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>

#include "items/ItemRegistry.h"
#include "serial/SerialContainers.h"
#include "support/ByteUtil.h"
#include "support/ItemText.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"

// Counts operator new, to show that copying a stack of a stateless kind
// allocates nothing. GCC takes the malloc/free pair behind the replaced
// operators for a mismatch once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Atomic because the replaced operator new serves the whole process, and any thread may allocate.
std::atomic<uint64_t> allocations{0};
}

// Replacing the global operator affects the entire test program, not just this suite. The standard
// library's default array form forwards here, so arrays are counted as well.
void* operator new(size_t size) {
    ++allocations;
    // malloc(0) may return null, which would look like a failed allocation. Asking for one byte
    // instead keeps the rule that a zero-sized new returns a real pointer.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so this form and the sized one below
// must both end in free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using Bytes = std::vector<uint8_t>;
using testitems::battery;
using testitems::kind;
using testitems::text;
using testutil::bytesOf;
using testutil::cat;

class ItemStackTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The tests look items up by name, so the kinds
    // have to be registered before any stack is built.
    static void SetUpTestSuite() { testitems::registerTestItems(); }
};

// Runs the body through crashLogOf and looks for the message behind its "[CRASH] " mark. The
// search is for a substring, so other log text around it does not matter, and the whole log is
// printed on a mismatch.
void expectCrash(const std::function<void()>& body, const std::string& message) {
    std::string log = testutil::crashLogOf(body);
    EXPECT_NE(log.find("[CRASH] " + message), std::string::npos) << log;
}

// Makes a stack from its stream form: "<empty>" or "main:name*count".
ItemStack parse(const std::string& form) {
    if (form == "<empty>")
        return ItemStack();
    // For "main:stick*250" the star is at index 10, which gives the name "main:stick" and the
    // count 250. A form without a star is not accepted: star + 1 wraps to 0, so stoi is handed the
    // name and throws.
    size_t star = form.find('*');
    return ItemStack(form.substr(0, star), std::stoi(form.substr(star + 1)));
}

TEST_F(ItemStackTest, EncodesThePlainStackAndTheEmptyStackExactly) {
    // The empty stack is one byte, with no count and no state length behind it.
    EXPECT_EQ(serialize(ItemStack()), Bytes{0x00});
    Bytes stick = serialize(ItemStack("main:stick", 5));
    // The count is stored less one, so 5 becomes 04. Then come the state length as four bytes,
    // lowest first, and one state byte: 10 letters + 1 + 1 + 4 + 1 = 17 bytes.
    EXPECT_EQ(stick, cat({bytesOf("main:stick"), {0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(stick.size(), 17u);
    // Index 11 is the count byte: the name fills 0 to 9 and its 00 is at 10. Storing the count
    // less one is what lets 256 fit, as FF.
    EXPECT_EQ(serialize(ItemStack("main:stick", 256))[11], 0xFF);
    EXPECT_EQ(serialize(ItemStack("main:stick", 1))[11], 0x00);

    // A stateful stack: the state's own bytes behind their length.
    ItemStack charged(kind("main:battery"));
    battery().charge(charged) = {7, "ab"};
    // The length 7 covers four charge bytes, the two letters and the closing 00. The count byte is
    // 00 because a stack built from a kind alone holds one item. With the prototype's empty label
    // the length drops to 5.
    EXPECT_EQ(serialize(charged), cat({bytesOf("main:battery"), {0x00, 0x00, 0x07, 0, 0, 0, 0x07, 0, 0, 0, 'a', 'b', 0x00}}));
    // Without a state of its own it is written as the prototype.
    EXPECT_EQ(serialize(ItemStack(kind("main:battery"))),
              cat({bytesOf("main:battery"), {0x00, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x00}}));

    // A list: the count, then each stack.
    std::vector<ItemStack> list{ItemStack(), ItemStack("main:stick", 5)};
    // The list's count takes four bytes, lowest first. An empty stack still takes its place as a
    // single 00, so positions in the list survive the round trip.
    EXPECT_EQ(serialize(list), cat({{0x02, 0, 0, 0, 0x00}, stick}));
}

TEST_F(ItemStackTest, DecodesEveryFormOfEntry) {
    // The names carry their closing 00, so they are 11 and 13 bytes long. The expected sizes
    // follow from that: the unknown item with two state bytes uses 13 + 1 + 4 + 2 = 20.
    const Bytes stickName = cat({bytesOf("main:stick"), {0x00}});
    const Bytes unknownName = cat({bytesOf("main:nothing"), {0x00}});
    struct Case {
        const char* what;
        Bytes input;
        // The number of bytes the decoder reports as used. 0 stands for an entry that cannot be
        // read, and is also the answer for empty input.
        size_t used;
        std::string stack;
    } cases[] = {
        {"empty input", {}, 0, "<empty>"},
        {"the empty stack", {0x00}, 1, "<empty>"},
        {"the empty stack before more bytes", {0x00, 'x', 0x00}, 1, "<empty>"},
        {"a plain stack", cat({stickName, {0x04, 1, 0, 0, 0, 0x00}}), 17, "main:stick*5"},
        {"count byte 0", cat({stickName, {0x00, 1, 0, 0, 0, 0x00}}), 17, "main:stick*1"},
        {"the largest count", cat({stickName, {0xFF, 1, 0, 0, 0, 0x00}}), 17, "main:stick*256"},
        {"state bytes the kind does not read", cat({stickName, {0x02, 3, 0, 0, 0, 9, 9, 9}}), 19, "main:stick*3"},
        {"an unknown item, skipped whole", cat({unknownName, {0x04, 2, 0, 0, 0, 7, 7}}), 20, "<empty>"},
        {"name without its 00", bytesOf("main:stick"), 0, "<empty>"},
        {"no count", stickName, 0, "<empty>"},
        {"three of the four length bytes", cat({stickName, {0x04, 1, 0, 0}}), 0, "<empty>"},
        {"state shorter than its length", cat({stickName, {0x04, 2, 0, 0, 0, 0x00}}), 0, "<empty>"},
        {"length with its top bit", cat({stickName, {0x04, 0, 0, 0, 0x80, 0x00}}), 0, "<empty>"},
        {"length FFFFFFFF", cat({stickName, {0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}}), 0, "<empty>"},
        {"unknown item with an oversized length", cat({unknownName, {0x04, 0xFF, 0xFF, 0xFF, 0x7F, 0}}), 0, "<empty>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemStack stack("main:ironIngot", 9); // decoding replaces whatever was there
        // A failed decode returns 0 and still empties the stack, so a caller must look at the
        // returned size to tell a broken entry from an encoded empty stack.
        EXPECT_EQ(SerialCodec<ItemStack>::decode(c.input.data(), c.input.size(), stack), c.used);
        EXPECT_EQ(text(stack), c.stack);
    }

    // An unknown entry uses all its bytes, so the next entry reads.
    Bytes list = cat({{0x02, 0, 0, 0}, unknownName, {0x00, 1, 0, 0, 0, 0x00}, serialize(ItemStack("main:stick", 2))});
    std::vector<ItemStack> stacks;
    // The whole list must be used up: 4 count bytes, 19 for the unknown entry and 17 for the
    // sticks, 40 in all. A wrong skip over the unknown entry would make the sticks start at the
    // wrong byte.
    ASSERT_EQ(deserialize(list.data(), list.size(), stacks), list.size());
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_TRUE(stacks[0].isEmpty());
    EXPECT_EQ(text(stacks[1]), "main:stick*2");
}

TEST_F(ItemStackTest, AStateThatDoesNotDecodeDropsTheStack) {
    ItemStack charged(kind("main:battery"));
    battery().charge(charged) = {42, "label"};
    Bytes good = serialize(charged);

    ItemStack back;
    ASSERT_EQ(SerialCodec<ItemStack>::decode(good.data(), good.size(), back), good.size());
    EXPECT_EQ(back, charged);
    // std::as_const picks the reading access. The mutable one would create a state where there is
    // none and move the change counter.
    EXPECT_EQ(battery().charge(std::as_const(back)).label, "label");

    // The state's string lost its 00: the entry is well-formed, its state is
    // not. The stack is dropped (not kept with half a state) and the next
    // entry still reads.
    Bytes broken = cat({bytesOf("main:battery"), {0x00, 0x00, 0x06, 0, 0, 0, 42, 0, 0, 0, 'l', 'a'}});
    // The broken state's length of 6 matches its bytes, four for the charge and two letters, so
    // the decoder knows where the next entry begins even though the string inside has no end.
    Bytes list = cat({{0x02, 0, 0, 0}, broken, serialize(ItemStack("main:stick", 3))});
    std::vector<ItemStack> stacks;
    ASSERT_EQ(deserialize(list.data(), list.size(), stacks), list.size());
    EXPECT_EQ(text(stacks[0]), "<empty>");
    EXPECT_EQ(stacks[0].getConstStatePtr(), nullptr);
    EXPECT_EQ(text(stacks[1]), "main:stick*3");
}

TEST_F(ItemStackTest, CountsThatTheEncodingCannotHoldAreRefused) {
    // The constructor takes 0 to 256. A count of 0 or an unknown name quietly gives the empty
    // stack, so code that needs to report a bad name uses fromItemOrBlockName, which returns no
    // value instead.
    EXPECT_EQ(ItemStack("main:stick", 256).getStackSize(), 256);
    EXPECT_TRUE(ItemStack("main:stick", 0).isEmpty());
    EXPECT_TRUE(ItemStack("main:nothing", 5).isEmpty());

    // Typed counts: refused, never cut to a byte.
    for (int count : {-1, 0, 257, 300, 1 << 20}) {
        SCOPED_TRACE(count);
        // Stored less one and cut to a byte, 257 would come back as 1 and 300 as 44. A count of 0
        // is refused here although the constructor accepts it.
        EXPECT_FALSE(ItemStack::fromItemOrBlockName("main:stick", count).has_value());
    }
    auto given = ItemStack::fromItemOrBlockName("main:stick", 256);
    // Stops the test here if there is no value, since the next line dereferences it.
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(text(*given), "main:stick*256");
    // More than the kind's maximum but within the encoding: allowed.
    EXPECT_EQ(text(*ItemStack::fromItemOrBlockName("main:pickaxe", 10)), "main:pickaxe*10");
    EXPECT_FALSE(ItemStack::fromItemOrBlockName("main:nothing", 1).has_value());

    // Inside the program a count out of range is a bug, never a wrong byte.
    expectCrash([] { ItemStack("main:stick", 257); }, "ItemStack: a count of 257 is outside 0 to 256.");
    expectCrash([] { ItemStack("main:stick", 3).setStackSize(300); }, "ItemStack: a count of 300 is outside 0 to 256.");
    expectCrash([] { ItemStack("main:stick", 3).setStackSize(-1); }, "ItemStack: a count of -1 is outside 0 to 256.");
    // A kind's maximum starts at 1, unlike a stack's count, which may be 0. Its upper end is 256,
    // the most the count byte can express.
    expectCrash([] { kind("main:stick")->setMaxStackSize(257); },
                "Item 'main:stick': a stack size of 257 is outside 1 to 256.");
}

// Each row: receiver and source before, then after.
struct MoveCase {
    // All four fields use the text form that parse reads and text() writes.
    const char* receiver;
    const char* source;
    const char* receiverAfter;
    const char* sourceAfter;
};

// Takes the move as a pointer to member, so the three moves with the same signature share one
// driver and their tables can be compared row by row.
void runMoves(void (ItemStack::*move)(ItemStack&), std::initializer_list<MoveCase> cases) {
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(std::string(c.receiver) + " <- " + c.source);
        // Both stacks are built anew for each row, so no row depends on what an earlier one left
        // behind.
        ItemStack receiver = parse(c.receiver), source = parse(c.source);
        (receiver.*move)(source);
        EXPECT_EQ(text(receiver), c.receiverAfter);
        // The source is checked along with the receiver, so items that vanish or are doubled in a
        // move show up.
        EXPECT_EQ(text(source), c.sourceAfter);
    }
}

TEST_F(ItemStackTest, LeftMergeMovesWhatFitsOrSwaps) {
    // With the same kind and some room, only what fits moves: 250 + 10 fills up to 256 and leaves
    // 4. With a full receiver, another kind or an empty source the two trade places. The pickaxe
    // row is such a trade too, since a maximum of 1 leaves no room, but it looks unchanged.
    runMoves(&ItemStack::leftMergeFrom, {
                                            {"main:stick*10", "main:stick*5", "main:stick*15", "<empty>"},
                                            {"main:stick*250", "main:stick*10", "main:stick*256", "main:stick*4"},
                                            {"main:stick*256", "main:stick*3", "main:stick*3", "main:stick*256"},
                                            {"main:stick*3", "main:ironIngot*4", "main:ironIngot*4", "main:stick*3"},
                                            {"<empty>", "main:stick*5", "main:stick*5", "<empty>"},
                                            {"main:stick*5", "<empty>", "<empty>", "main:stick*5"},
                                            {"main:pickaxe*1", "main:pickaxe*1", "main:pickaxe*1", "main:pickaxe*1"},
                                        });
}

TEST_F(ItemStackTest, RightMergeMovesOneSplitsOrTakesOne) {
    // One item moves when the receiver can take it; a full receiver or another kind trades places.
    // With an empty source the receiver is split and keeps the smaller half: 7 leaves 3 and gives
    // 4, and 1 leaves 0 and gives 1. An empty receiver takes a single item.
    runMoves(&ItemStack::rightMergeFrom, {
                                             {"main:stick*5", "main:stick*3", "main:stick*6", "main:stick*2"},
                                             {"main:stick*5", "main:stick*1", "main:stick*6", "<empty>"},
                                             {"main:stick*256", "main:stick*3", "main:stick*3", "main:stick*256"},
                                             {"main:stick*3", "main:ironIngot*4", "main:ironIngot*4", "main:stick*3"},
                                             {"main:stick*7", "<empty>", "main:stick*3", "main:stick*4"},
                                             {"main:stick*1", "<empty>", "<empty>", "main:stick*1"},
                                             {"main:stick*256", "<empty>", "main:stick*128", "main:stick*128"},
                                             {"<empty>", "main:stick*5", "main:stick*1", "main:stick*4"},
                                             {"<empty>", "main:stick*1", "main:stick*1", "<empty>"},
                                             {"<empty>", "main:pickaxe*1", "main:pickaxe*1", "<empty>"},
                                             {"<empty>", "<empty>", "<empty>", "<empty>"},
                                         });
}

TEST_F(ItemStackTest, InsertFromAndWhatFits) {
    // Unlike the two merges, this move does not trade places: what does not fit stays in the
    // source, and a different kind leaves both stacks alone.
    runMoves(&ItemStack::insertFrom, {
                                         {"<empty>", "main:stick*5", "main:stick*5", "<empty>"},
                                         {"main:stick*250", "main:stick*10", "main:stick*256", "main:stick*4"},
                                         {"main:stick*256", "main:stick*3", "main:stick*256", "main:stick*3"},
                                         {"main:stick*3", "main:ironIngot*4", "main:stick*3", "main:ironIngot*4"},
                                         // Over-full (placed whole): nothing moves, nothing swaps.
                                         {"main:pickaxe*10", "main:pickaxe*1", "main:pickaxe*10", "main:pickaxe*1"},
                                     });

    struct Case {
        const char* receiver;
        const char* source;
        // The smaller of the free room and the source's count: 256 - 250 = 6 out of 10, but 7 out
        // of 7 when 253 are free. For ten pickaxes with a maximum of 1 the plain difference is -9,
        // and the answer must be 0.
        int fits;
    } cases[] = {
        {"<empty>", "main:stick*7", 7},      {"main:stick*250", "main:stick*10", 6},
        {"main:stick*3", "main:stick*7", 7}, {"main:stick*3", "main:ironIngot*7", 0},
        {"main:stick*3", "<empty>", 0},      {"main:pickaxe*10", "main:pickaxe*1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.receiver) + " <- " + c.source);
        EXPECT_EQ(parse(c.receiver).getMaxInsertableFrom(parse(c.source)), c.fits);
    }
}

TEST_F(ItemStackTest, ExtractOneTakesOneItemOrTheWholeSingleStack) {
    ItemStack sticks("main:stick", 5);
    EXPECT_EQ(text(sticks.extractOne()), "main:stick*1");
    EXPECT_EQ(text(sticks), "main:stick*4");

    ItemStack charged(kind("main:battery"));
    battery().charge(charged).charge = 9;
    // Taking the last item hands its state over with it. The emptied stack must not keep a state
    // pointer, and the charge of 9 must arrive in the extracted stack.
    ItemStack one = charged.extractOne();
    EXPECT_TRUE(charged.isEmpty());
    EXPECT_EQ(charged.getConstStatePtr(), nullptr);
    EXPECT_EQ(battery().charge(std::as_const(one)).charge, 9);

    ItemStack empty;
    EXPECT_TRUE(empty.extractOne().isEmpty());
}

TEST_F(ItemStackTest, EqualityAndMerging) {
    EXPECT_EQ(ItemStack(), ItemStack());
    EXPECT_NE(ItemStack("main:stick", 3), ItemStack("main:stick", 4));
    EXPECT_NE(ItemStack("main:stick", 3), ItemStack("main:ironIngot", 3));
    EXPECT_NE(ItemStack("main:stick", 3), ItemStack());

    // A count of 0 left by setStackSize equals the empty stack both ways.
    ItemStack drained("main:stick", 3);
    // The stack still went through a kind and a count of 3, so equality has to treat the count of
    // 0 as empty, not compare the kinds.
    drained.setStackSize(0);
    EXPECT_EQ(drained, ItemStack());
    EXPECT_EQ(ItemStack(), drained);

    // Stateful: compared by state; a stack without one compares as the prototype.
    ItemStack bare(kind("main:battery")), zero(kind("main:battery")), charged(kind("main:battery"));
    // This gives the stack a state of its own with the charge 0. It equals the bare stack only
    // while the prototype's charge is 0 as well, so a test that changes the prototype must set it
    // back.
    battery().charge(zero).charge = 0;
    battery().charge(charged).charge = 5;
    EXPECT_EQ(bare, zero);
    EXPECT_NE(bare, charged);
    EXPECT_EQ(charged, ItemStack(charged));

    EXPECT_TRUE(ItemStack("main:stick", 3).canMergeFrom(ItemStack("main:stick", 200)));
    EXPECT_FALSE(ItemStack("main:stick", 3).canMergeFrom(ItemStack("main:ironIngot", 1)));
    // Merging is not symmetric: an empty source is refused by a stack of sticks, while an empty
    // receiver accepts a source of another kind.
    EXPECT_FALSE(ItemStack("main:stick", 3).canMergeFrom(ItemStack()));
    EXPECT_TRUE(ItemStack().canMergeFrom(ItemStack("main:ironIngot", 1)));
}

TEST_F(ItemStackTest, OptionMessages) {
    struct Case {
        const char* option;
        const char* message;
    } cases[] = {
        {"charge", "Invalid argument 'charge': must have form 'option=value'."},
        {"=5", "Invalid argument '=5': must have form 'option=value'."},
        {"charge=", "Invalid argument 'charge=': must have form 'option=value'."},
        {"", "Invalid argument '': must have form 'option=value'."},
        {"colour=red", "Invalid option 'colour' for item 'main:battery'."},
        {"Charge=5", "Invalid option 'Charge' for item 'main:battery'."},
        {"charge=abc", "Cannot parse 'abc' for option 'charge'."},
        {"charge=12x", "Cannot parse '12x' for option 'charge'."},
        {"charge=-3", "The charge must not be negative."},
        {"charge=12", ""},
        {"label=a=b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ItemStack stack(kind("main:battery"));
        // The change counter is taken before the attempt, so even a change that was made and then
        // undone would show.
        uint64_t before = stack.key();
        EXPECT_EQ(stack.trySetOption(c.option), c.message);
        // Only refused options are held to an unchanged counter; an accepted one is expected to
        // write to the stack.
        if (*c.message) {
            EXPECT_EQ(stack.key(), before) << "a refused option changes nothing";
        }
    }
    ItemStack stack(kind("main:battery"));
    EXPECT_EQ(stack.trySetOption("charge=12"), "");
    EXPECT_EQ(stack.trySetOption("label=a=b"), "");
    // Both options are set on the same stack, so the second must keep what the first wrote. The
    // label shows that the text is split at the first '=' and the rest belongs to the value.
    EXPECT_EQ(battery().charge(std::as_const(stack)), (testitems::ChargeState{12, "a=b"}));

    // An empty stack has no kind to ask for options, so it has a message of its own that comes
    // before any lookup of the name.
    EXPECT_EQ(ItemStack().trySetOption("charge=1"), "Cannot set options on an empty stack.");
    ItemStack stick("main:stick", 1);
    EXPECT_EQ(stick.trySetOption("charge=1"), "Invalid option 'charge' for item 'main:stick'.");
}

// Registers one name with two value types. The name alone makes the clash, even though the types
// differ.
class TwiceOptioned : public testitems::PlainItem {
public:
    TwiceOptioned() : PlainItem("main:twice", "Twice") {
        addOption<int>("size", [](ItemStack&, int) { return std::string(); });
        addOption<std::string>("size", [](ItemStack&, std::string) { return std::string(); });
    }
};

TEST_F(ItemStackTest, AnOptionRegisteredTwiceStopsTheProcess) {
    // Building the kind is enough to crash. The duplicate is caught at registration, not when
    // someone first sets the option.
    expectCrash([] { TwiceOptioned(); }, "Option 'size' registered twice.");
}

TEST_F(ItemStackTest, TheChangeCounterBelongsToTheStackObject) {
    ItemStack counted("main:stick", 5);
    // Raises the counter well above 0, so that a copy which took it over could not pass for one
    // that starts afresh.
    while (counted.key() < 12)
        counted.rekey();
    EXPECT_EQ(ItemStack(counted).key(), 0u);

    ItemStack charged(kind("main:battery"));
    battery().charge(charged).charge = 3;
    // The counter must have moved first, or the copy's 0 in the next check would prove nothing.
    ASSERT_GT(charged.key(), 0u);
    EXPECT_EQ(ItemStack(charged).key(), 0u) << "copying the state does not count for the copy";

    ItemStack target("main:ironIngot", 1);
    while (target.key() < 12)
        target.rekey();
    target = counted;
    // The target stood at 12, as did the source. Taking over the source's counter would leave 12;
    // counting the assignment gives 13.
    EXPECT_EQ(target.key(), 13u) << "assignment moves the target's own counter";
    // Assigning a stack to itself still counts as one change and must leave its contents whole.
    target = target;
    EXPECT_EQ(target.key(), 14u);
    EXPECT_EQ(text(target), "main:stick*5");

    // Every mutation moves it; reading does not.
    uint64_t before = charged.key();
    (void)battery().charge(std::as_const(charged));
    (void)charged.getConstStatePtr();
    EXPECT_EQ(charged.key(), before);
    (void)charged.getMutableStatePtr();
    EXPECT_EQ(charged.key(), before + 1);
    (void)battery().charge(charged); // a mutable access counts even without a write
    EXPECT_GT(charged.key(), before + 1);

    ItemStack a("main:stick", 4), b("main:stick", 4);
    uint64_t keyA = a.key(), keyB = b.key();
    // Moving all four items changes both stacks, so both counters must move, including that of the
    // stack left empty.
    a.leftMergeFrom(b);
    EXPECT_GT(a.key(), keyA);
    EXPECT_GT(b.key(), keyB);
}

TEST_F(ItemStackTest, AStatefulStackWithoutStateReadsAsThePrototype) {
    // This local name hides the kind() function inside the test, so kind below means the battery
    // itself.
    testitems::Battery& kind = battery();
    kind.setPrototypeCharge(50);
    ItemStack stack(&kind);
    EXPECT_EQ(kind.charge(std::as_const(stack)).charge, 50);
    EXPECT_EQ(kind.getDisplayName(stack), "Battery (50 J)");
    Bytes bytes = serialize(stack);
    // The encoding ends with four charge bytes, lowest first, and the 00 of the empty label. The
    // fifth byte from the end is therefore the lowest charge byte, here 50.
    EXPECT_EQ(bytes[bytes.size() - 5], 50);
    // The first mutable access makes a default state, not a copy of the prototype.
    EXPECT_EQ(kind.charge(stack).charge, 0);
    // The state made by the mutable access stays attached, so from now on the stack no longer
    // follows the prototype.
    EXPECT_NE(stack.getConstStatePtr(), nullptr);
    // The battery kind is shared, so the prototype goes back to 0 for the other tests. An ASSERT
    // above this line could leave the test early and skip it.
    kind.setPrototypeCharge(0);
}

TEST_F(ItemStackTest, CopyingAStatelessStackAllocatesNothing) {
    // Both stacks are built before the count is read, so whatever looking up their names allocates
    // is left out.
    ItemStack source("main:stick", 5), target("main:ironIngot", 2);
    uint64_t before = allocations.load();
    for (int k = 0; k < 100; ++k) {
        ItemStack copy(source);
        target = copy;
        target.swapWith(copy);
    }
    // The counter covers the whole process, so an allocation on another thread during the loop
    // would fail this check too.
    EXPECT_EQ(allocations.load(), before);
}

TEST_F(ItemStackTest, ItemHooksAndTextForms) {
    EXPECT_EQ(text(ItemStack()), "<empty>");
    EXPECT_EQ(text(ItemStack("main:stick", 12)), "main:stick*12");
    EXPECT_EQ(ItemStack().getDisplayName(), "Empty");
    EXPECT_EQ(ItemStack("main:ironIngot", 1).getDisplayName(), "Iron Ingot");
    // The empty stack has no kind, so it answers with fixed values: the name "Empty" and a maximum
    // of 0.
    EXPECT_EQ(ItemStack().getMaxStackSize(), 0);
    EXPECT_EQ(ItemStack("main:stick", 1).getMaxStackSize(), 256);
    EXPECT_EQ(ItemStack("main:pickaxe", 1).getMaxStackSize(), 1);
    EXPECT_EQ(ItemStack(kind("main:battery")).getMaxStackSize(), 1);

    // The result is a pointer to the interface if the kind implements it, and null for other kinds
    // and for the empty stack, so callers must test it before use.
    EXPECT_NE(ItemStack(kind("main:battery")).getItemAs<IEnergyContainingItem>(), nullptr);
    EXPECT_EQ(ItemStack("main:stick", 1).getItemAs<IEnergyContainingItem>(), nullptr);
    EXPECT_EQ(ItemStack().getItemAs<IEnergyContainingItem>(), nullptr);
    EXPECT_EQ(ItemStack("main:stick", 1).getBlock(), nullptr);

    ItemStack stick("main:stick", 3);
    EXPECT_TRUE(kind("main:stick")->getGrindingOutput(stick).isEmpty());
    // This changes the shared stick kind, not just the local stack. The output is one ingot
    // although the stack holds three sticks.
    kind("main:stick")->grindsTo("main:ironIngot");
    EXPECT_EQ(text(kind("main:stick")->getGrindingOutput(stick)), "main:ironIngot*1");
    kind("main:stick")->grindsTo("");
    EXPECT_EQ(kind("main:stick")->getGlowColor(stick), glm::vec3(0.0f));
    std::vector<ItemStack> cheats;
    kind("main:stick")->getCheatStacks(stick, cheats);
    ASSERT_EQ(cheats.size(), 1u);
    // The one stack offered equals the one passed in, its count of 3 included.
    EXPECT_EQ(cheats[0], stick);
}

} // namespace
