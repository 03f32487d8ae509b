/*
 * Pins down the bytes that records encode to and what a decode leaves behind when it succeeds or
 * fails. Records are compared with literal bytes and then read back, either alone through encoded
 * and decodeExactly or as lists of fields through serialize and deserialize. A decode returns the
 * number of bytes it used, or 0 on failure, and by then the fields ahead of the failing one have
 * already been written. The tests share no state and can run in any order.
 */
#include "serial/SerialRecord.h"

#include <gtest/gtest.h>

#include "serial/TestRecords.h"

namespace serial_record_test {

using testrec::Bytes;
using testrec::decodeExactly;
using testrec::encoded;
using namespace testrec;
using testrec::Belt; // the test record, not the world's belt


// Four bytes of position and one for the smallest stack, an empty one.
static_assert(SerialCodec<BeltElement>::minSize == 5);
// A tail takes whatever input remains, because its last field has no length of its own. Nothing
// can follow such a record in a list.
static_assert(SerialCodec<CallBody>::isTail && !SerialCodec<BeltElement>::isTail);
// The terminator of an empty name, two coordinates, the flag, the color and the extra bytes.
static_assert(SerialCodec<MapPin>::minSize == 1 + 8 + 1 + 4 + 4);

TEST(SerialRecordTest, RecordIsItsFieldsInOrder) {
    // An empty stack is a single zero byte. The named stack below spells out its remaining fields
    // even though they are all zero.
    EXPECT_EQ(encoded(BeltElement{7, {}}), (Bytes{0x07, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(encoded(Stack{"a", 0, {}}), (Bytes{0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

    MapPin pin{"p", {-1, 2}, true, RGBABytes{1, 2, 3, 4}, {5, 6, 7, 8}};
    EXPECT_EQ(encoded(pin), (Bytes{0x70, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x01, 1, 2, 3, 4, 5, 6,
                                   7, 8}));
    // A record adds no header or padding of its own, so it can be swapped for its fields without
    // changing the bytes.
    EXPECT_EQ(encoded(pin), serialize(pin.name, pin.position, pin.visible, pin.color, pin.extra));
}

TEST(SerialRecordTest, CallMessageWithoutArgumentsHasATwelveByteBody) {
    CallBody call{4, 2, 0x0102, 0x1122334455667788, {}};
    Bytes body = encoded(call);
    // Numbers go low byte first: stamp 0x0102 becomes 02 01.
    EXPECT_EQ(body, (Bytes{0x04, 0x02, 0x02, 0x01, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));

    // Nothing is left for the payload: the list fails, but the header is read.
    CallBody read;
    EXPECT_EQ(decodeExactly(body, read), 0u);
    EXPECT_EQ(read.channel, 4);
    EXPECT_EQ(read.operation, 2);
    EXPECT_EQ(read.stamp, 0x0102);
    EXPECT_EQ(read.callId, 0x1122334455667788u);
    EXPECT_TRUE(read.arguments.bytes.empty());

    // Arguments are an inner list encoded on their own.
    call.arguments.bytes = serialize(std::string("ab"), uint32_t{5});
    body = encoded(call);
    // The arguments take 7 bytes, "ab" with its terminator and a four-byte number, and no length
    // stands before them.
    ASSERT_EQ(body.size(), 12u + 7);
    EXPECT_EQ(decodeExactly(body, read), body.size());
    std::string name;
    uint32_t count = 0;
    EXPECT_EQ(deserialize(read.arguments.bytes.data(), read.arguments.bytes.size(), name, count), 7u);
    EXPECT_EQ(name, "ab");
    EXPECT_EQ(count, 5u);
}

TEST(SerialRecordTest, EntityMessages) {
    // A player message starts with a four-byte type, a mining-rig message with one byte.
    EXPECT_EQ(serialize(MessageType::Stomach, std::vector<std::string>{}, uint32_t{5}),
              (Bytes{0x0C, 0, 0, 0, 0, 0, 0, 0, 0x05, 0, 0, 0}));
    EXPECT_EQ(serialize(RigMessage::Position, BlockPos(1, 2, 3)), (Bytes{0x01, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    Bytes box = serialize(RigMessage::Box, BoundingBox<cint<int>>(1, 2, 3, 4, 5, 6), BlockPos(7, 8, 9));
    // One byte of type, six box numbers of four bytes and three head coordinates: 37 in all.
    EXPECT_EQ(box.size(), 1u + 24 + 12);
    RigMessage type{};
    BoundingBox<cint<int>> area;
    BlockPos head(0, 0, 0);
    EXPECT_EQ(deserialize(box.data(), box.size(), type, area, head), box.size());
    EXPECT_EQ(area, BoundingBox<cint<int>>(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(head, BlockPos(7, 8, 9));

    PlayerMessage chat{MessageType::Chat, {{'h', 'i'}}};
    // The text is a tail, so it has neither a count nor a terminator.
    EXPECT_EQ(encoded(chat), (Bytes{0x06, 0, 0, 0, 'h', 'i'}));
}

TEST(SerialRecordTest, SpriteHeader) {
    Sprite sprite{1, 1, 1, {{0x44, 0x33, 0x22, 0x11}}};
    Bytes bytes = encoded(sprite);
    // Four fixed bytes and three sizes make a header of 16, and the single voxel brings it to 20.
    EXPECT_EQ(bytes, (Bytes{0x56, 0x53, 0x50, 0x00, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));

    Sprite back;
    EXPECT_EQ(decodeExactly(bytes, back), 20u);
    EXPECT_EQ(back.voxels, sprite.voxels);
    // One byte less leaves the last voxel incomplete, which fails the whole sprite.
    bytes.pop_back();
    EXPECT_EQ(decodeExactly(bytes, back), 0u);
    // A size above 64 is refused before anything is allocated for it.
    Bytes huge = serialize(uint8_t{'V'}, uint8_t{'S'}, uint8_t{'P'}, uint8_t{0}, uint32_t{65}, uint32_t{1}, uint32_t{1});
    EXPECT_EQ(decodeExactly(huge, back), 0u);
}

TEST(SerialRecordTest, FieldsAfterTheFailedOneAreUntouched) {
    // (u32, stack) over exactly four bytes: the stack has nothing to read.
    Bytes four{1, 0, 0, 0};
    uint32_t position = 0;
    Stack stack{"keep", 3, {}};
    // The result is 0 although four bytes were read: it reports failure, not progress. Callers
    // must not take the outputs as unchanged.
    EXPECT_EQ(deserialize(four.data(), four.size(), position, stack), 0u);
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(stack.item, "keep");

    BeltElement element{0, {"keep", 0, {}}};
    EXPECT_EQ(decodeExactly(four, element), 0u);
    EXPECT_EQ(element.position, 1u);
    EXPECT_EQ(element.stack.item, "keep");

    InputRule rule{Channel{9}, true, "old"};
    // The text lacks its terminator, so the string fails and keeps "old", while the channel and
    // the flag before it are already replaced.
    EXPECT_EQ(decodeExactly(Bytes{2, 0, 'n', 'e', 'w'}, rule), 0u);
    EXPECT_EQ(rule.channel, Channel{2});
    EXPECT_FALSE(rule.enabled);
    EXPECT_EQ(rule.target, "old");
}

TEST(SerialRecordTest, RecordsNestAndReadBackExactly) {
    Belt belt;
    belt.elements().push_back({3, {"main:ore", 63, {1, 2}}});
    belt.elements().push_back({9, {}});
    std::vector<Port> ports{{{1, 2, 3}, Side::North, {{5, 6}}, {7, 8, 9}}};
    std::array<Condition, 2> conditions{Condition{Operator::Greater, -4}, Condition{Operator::Less, 8}};

    Bytes bytes = serialize(belt, ports, conditions);
    // A byte too many is not an error for deserialize; it stops after the last field and returns
    // one less than the size.
    bytes.push_back(0xEE);
    Belt beltBack;
    std::vector<Port> portsBack;
    std::array<Condition, 2> conditionsBack;
    EXPECT_EQ(deserialize(bytes.data(), bytes.size(), beltBack, portsBack, conditionsBack), bytes.size() - 1);
    // Stops the test here on a wrong count, before front() is called on what may be an empty list.
    ASSERT_EQ(beltBack.elements().size(), 2u);
    EXPECT_EQ(beltBack.elements().front().stack, (Stack{"main:ore", 63, {1, 2}}));
    EXPECT_EQ(portsBack.at(0).connections.at(0).port, 6u);
    EXPECT_EQ(conditionsBack[0].op, Operator::Greater);
    EXPECT_EQ(conditionsBack[1].value, 8);
    EXPECT_EQ(serialize(beltBack, portsBack, conditionsBack), Bytes(bytes.begin(), bytes.end() - 1));
}

} // namespace serial_record_test
