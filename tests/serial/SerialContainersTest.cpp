/*
 * Checks the byte forms of containers, optionals, shared pointers and glm vectors, and above all
 * what a failed decode leaves behind. Inputs are put together from a count, made by u32, and
 * element bytes joined by concat; each decode is then judged by the bytes it consumed and by the
 * destination's contents. The failure rules differ by type: a vector keeps its old contents, a
 * list or map keeps the elements read before the failure, and a string set is emptied before
 * anything is read. Code that decodes into a live object depends on these differences. The last
 * test nests several containers in one list of values.
 */
#include "serial/SerialContainers.h"

#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "serial/SerialGlm.h"
#include "serial/TestRecords.h"

namespace {

using testrec::Bytes;
using testrec::decodeExactly;
using testrec::encoded;
using testrec::Channel;
using testrec::Stack;


// A braced part such as {0} is a vector holding one zero byte, since list construction wins over
// the size constructor. Bytes(6, 0) in parentheses, used further down, is six zeros.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The parameter type fixes the width: a count passed as a plain literal still becomes four
// little-endian bytes.
Bytes u32(uint32_t value) {
    return encoded(value);
}

// Such a stack encodes to its name and terminator followed by five zero bytes, so "a" takes seven
// bytes. A default Stack is a single 00, as the list test shows.
Stack stack(const std::string& item) {
    return Stack{item, 0, {}};
}

TEST(SerialContainersTest, VectorForms) {
    EXPECT_EQ(encoded(std::vector<int>{}), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(encoded(std::vector<int>{1, 2}), (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(encoded(std::vector<std::string>{"a", ""}), (Bytes{2, 0, 0, 0, 0x61, 0, 0}));
    EXPECT_EQ(encoded(std::vector<uint8_t>{7, 8}), (Bytes{2, 0, 0, 0, 7, 8}));

    std::vector<int> value{5, 6, 7};
    EXPECT_EQ(decodeExactly(Bytes{0, 0, 0, 0}, value), 4u);
    EXPECT_TRUE(value.empty());
    // The count and two ints use 4 + 8 = 12 bytes, and the trailing 9 is left alone. The elements
    // of the earlier value are replaced, not added to.
    EXPECT_EQ(decodeExactly(Bytes{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9}, value), 12u);
    EXPECT_EQ(value, (std::vector<int>{1, 2}));
}

// Every way a vector fails leaves the destination as it was.
TEST(SerialContainersTest, VectorFailures) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // In the last case the first element reads well and the second has two of its four bytes. The
    // value must still be {42}, so elements cannot go straight into the destination as they are
    // read.
    const Case intCases[] = {
        {"fewer than 4 bytes", {1, 0, 0}},
        {"count with bit 31", {0, 0, 0, 0x80, 1, 0, 0, 0}},
        {"count beyond the bytes", concat({u32(10), {1, 2, 3}})},
        {"an element short", concat({u32(2), u32(1), {2, 0}})},
    };
    for (const Case& c : intCases) {
        std::vector<int> value{42};
        EXPECT_EQ(decodeExactly(c.bytes, value), 0u) << c.what;
        EXPECT_EQ(value, std::vector<int>{42}) << c.what;
    }
    // A string takes at least its terminator, so ten of them cannot fit in three bytes.
    const Case stringCases[] = {
        {"count with bit 31", {0, 0, 0, 0x80, 0x61, 0}},
        {"count beyond the bytes", concat({u32(10), {0x61, 0, 0}})},
        {"second string unterminated", concat({u32(2), {0x61, 0, 0x62}})},
    };
    for (const Case& c : stringCases) {
        std::vector<std::string> value{"old"};
        EXPECT_EQ(decodeExactly(c.bytes, value), 0u) << c.what;
        EXPECT_EQ(value, std::vector<std::string>{"old"}) << c.what;
    }
}

TEST(SerialContainersTest, ListFailures) {
    using List = std::list<Stack>;
    EXPECT_EQ(encoded(List{stack("a"), Stack{}}), concat({u32(2), {0x61, 0, 0, 0, 0, 0, 0}, {0}}));

    List value{stack("old")};
    // A count that cannot be read, or has bit 31 set, is refused before the list is touched. Once
    // elements are being read the old ones are gone, as the next case shows.
    EXPECT_EQ(decodeExactly(Bytes{1, 0, 0}, value), 0u);
    EXPECT_EQ(value, List{stack("old")});
    EXPECT_EQ(decodeExactly(Bytes{0, 0, 0, 0x80, 0}, value), 0u);
    EXPECT_EQ(value, List{stack("old")});

    // Three stacks, the third fails: the list holds the first two.
    Bytes three = concat({u32(3), encoded(stack("a")), encoded(stack("b")), {0x63, 0, 0}});
    EXPECT_EQ(decodeExactly(three, value), 0u);
    EXPECT_EQ(value, (List{stack("a"), stack("b")}));

    EXPECT_EQ(decodeExactly(u32(0), value), 4u);
    EXPECT_TRUE(value.empty());
    // A huge count fails at the first missing element.
    EXPECT_EQ(decodeExactly(concat({u32(0x7FFFFFFF), {0}}), value), 0u);
    // 0x7FFFFFFF is the largest count without bit 31. The one zero byte decodes as an empty stack,
    // the second element finds no input, and the list keeps that single stack.
    EXPECT_EQ(value, List{Stack{}});
}

// Decoding adds to the map and does not clear it, so a caller who wants only the decoded entries
// must start with an empty one.
TEST(SerialContainersTest, MapsMergeAndKeepWhatWasReadBeforeAFailure) {
    using Map = std::unordered_map<std::string, int>;
    Map value{{"A", 1}};
    EXPECT_EQ(decodeExactly(concat({u32(1), {'B', 0}, u32(2)}), value), 10u);
    EXPECT_EQ(value, (Map{{"A", 1}, {"B", 2}}));

    // A repeated key is no error: the later pair wins, so "A" goes from 1 to 3 to 4. The size is 4
    // + 6 + 6 = 16 bytes.
    EXPECT_EQ(decodeExactly(concat({u32(2), {'A', 0}, u32(3), {'A', 0}, u32(4)}), value), 16u);
    EXPECT_EQ(value.at("A"), 4);

    // A count of zero succeeds and leaves both earlier entries, unlike a vector or list, which it
    // empties.
    EXPECT_EQ(decodeExactly(u32(0), value), 4u);
    EXPECT_EQ(value.size(), 2u);

    struct Case {
        const char* what;
        Bytes bytes;
        Map after;
    };
    // No count is refused for its size here; a huge one fails when a pair is missing. In the last
    // row the key "y" is read but its value is short, and "y" must not appear in the map with a
    // default value.
    const Case cases[] = {
        {"fewer than 4 bytes", {1, 0}, {}},
        {"count FF FF FF FF and no pairs", {0xFF, 0xFF, 0xFF, 0xFF}, {}},
        {"bit 31 is no error but the pair is missing", {0, 0, 0, 0x80}, {}},
        {"second key unterminated", concat({u32(2), {'x', 0}, u32(7), {'y'}}), {{"x", 7}}},
        {"second value short", concat({u32(2), {'x', 0}, u32(7), {'y', 0, 1}}), {{"x", 7}}},
    };
    for (const Case& c : cases) {
        Map map;
        EXPECT_EQ(decodeExactly(c.bytes, map), 0u) << c.what;
        EXPECT_EQ(map, c.after) << c.what;
    }
}

TEST(SerialContainersTest, OrderedMapWritesKeysAscending) {
    std::map<uint64_t, std::vector<testrec::ScheduledSignal>> signals;
    signals[9].push_back({{1, 2, 3}, 4});
    // Indexing alone creates key 2 with an empty vector. It is added after 9 but must be written
    // first, and its empty vector still takes a four-byte count.
    signals[2];
    Bytes bytes = encoded(signals);
    EXPECT_EQ(bytes, concat({u32(2), encoded(uint64_t{2}), u32(0), encoded(uint64_t{9}), u32(1), u32(1), u32(2),
                             u32(3), u32(4)}));
    std::map<uint64_t, std::vector<testrec::ScheduledSignal>> back;
    EXPECT_EQ(decodeExactly(bytes, back), bytes.size());
    EXPECT_EQ(back.size(), 2u);
    EXPECT_EQ(back[9].at(0).position, testrec::BlockPos(1, 2, 3));
}

TEST(SerialContainersTest, StringSetsAreEmptiedFirst) {
    using Set = std::unordered_set<std::string>;
    Set value{"old"};
    // The set is emptied even when the count itself is cut short, where a vector, list or map
    // would keep what it had.
    EXPECT_EQ(decodeExactly(Bytes{1, 0}, value), 0u);
    EXPECT_TRUE(value.empty());

    value = {"old"};
    // The count is the number of strings in the input, not the size of the result: three are read,
    // 4 + 6 = 10 bytes, and the duplicate "a" leaves two.
    EXPECT_EQ(decodeExactly(concat({u32(3), {'a', 0, 'a', 0, 'b', 0}}), value), 10u);
    EXPECT_EQ(value, (Set{"a", "b"}));

    EXPECT_EQ(decodeExactly(concat({u32(3), {'a', 0, 'b'}}), value), 0u);
    EXPECT_EQ(value, Set{"a"});

    Set two{"x", "yz"};
    Set back;
    Bytes bytes = encoded(two);
    // Only the length is compared, because an unordered set may write its strings in either order.
    EXPECT_EQ(bytes.size(), 4u + 2 + 3);
    EXPECT_EQ(decodeExactly(bytes, back), bytes.size());
    EXPECT_EQ(back, two);
}

TEST(SerialContainersTest, Arrays) {
    // An array writes no count, since its length is part of the type. Four bytes are therefore the
    // whole form of this one.
    std::array<uint8_t, 4> bytes4{};
    EXPECT_EQ(decodeExactly(Bytes{1, 2, 3}, bytes4), 0u);
    EXPECT_EQ(decodeExactly(Bytes{1, 2, 3, 4, 5}, bytes4), 4u);
    EXPECT_EQ(bytes4, (std::array<uint8_t, 4>{1, 2, 3, 4}));

    std::array<std::optional<std::string>, 6> empties;
    EXPECT_EQ(encoded(empties), Bytes(6, 0));

    std::array<uint64_t, 4> words{1, 2, 3, 0xFFFFFFFFFFFFFFFF};
    Bytes wordBytes = encoded(words);
    EXPECT_EQ(wordBytes.size(), 32u);
    EXPECT_EQ(Bytes(wordBytes.end() - 8, wordBytes.end()), Bytes(8, 0xFF));

    // Elements before the failing one are decoded.
    std::array<std::optional<Channel>, 3> channels;
    // FF 05 is a present value and 00 an absent one, but 07 is neither marker, so the third
    // element fails after the first two were stored.
    EXPECT_EQ(decodeExactly(Bytes{0xFF, 5, 0x00, 0x07}, channels), 0u);
    EXPECT_EQ(channels[0], Channel{5});
    EXPECT_FALSE(channels[1]);
    EXPECT_EQ(decodeExactly(Bytes{0xFF, 5, 0x00, 0xFF, 9}, channels), 5u);
    EXPECT_EQ(channels[2], Channel{9});
}

TEST(SerialContainersTest, BitSet) {
    std::bitset<128> bits;
    bits.set(0);
    bits.set(127);
    // Bit n goes to byte n / 8, lowest bit first: 127 is bit 7 of byte 15, which is 0x80.
    Bytes expected(16, 0);
    expected[0] = 0x01;
    expected[15] = 0x80;
    EXPECT_EQ(encoded(bits), expected);

    std::bitset<128> back;
    // Bit 50 is not in the input, so it would survive if decoding only set bits and did not
    // replace the whole value.
    back.set(50);
    EXPECT_EQ(decodeExactly(expected, back), 16u);
    EXPECT_EQ(back, bits);
    EXPECT_EQ(decodeExactly(Bytes(15, 0xFF), back), 0u);
}

TEST(SerialContainersTest, Optionals) {
    struct Case {
        Bytes bytes;
        size_t result;
        std::optional<Channel> after;
    };
    // 77 occurs in none of the inputs, so finding it afterwards shows that a bad or missing marker
    // left the optional alone.
    const Channel untouched{77};
    const Case cases[] = {
        {{0x00}, 1, std::nullopt},
        {{0xFF, 0x03}, 2, Channel{3}},
        {{0xFF}, 0, std::nullopt /* unspecified */},
        {{0x01}, 0, untouched},
        {{0x01, 0x03}, 0, untouched},
        {{}, 0, untouched},
    };
    for (const Case& c : cases) {
        std::optional<Channel> value = untouched;
        EXPECT_EQ(decodeExactly(c.bytes, value), c.result);
        // Skips just the row with FF and nothing behind it: the marker was accepted but the value
        // is missing, and the optional's state is then unspecified.
        if (c.result || c.after == untouched) {
            EXPECT_EQ(value, c.after);
        }
    }
    EXPECT_EQ(encoded(std::optional<Channel>{}), (Bytes{0x00}));
    EXPECT_EQ(encoded(std::optional<Channel>{Channel{3}}), (Bytes{0xFF, 0x03}));

    std::optional<std::string> text;
    EXPECT_EQ(decodeExactly(Bytes{0xFF, 0x61, 0x00}, text), 3u);
    EXPECT_EQ(text, "a");
    EXPECT_EQ(decodeExactly(Bytes{0xFF, 0x61}, text), 0u);
}

TEST(SerialContainersTest, SharedPointerIsTheObjectAndDecodesIntoANewOne) {
    // The bytes are the object's alone, four for the position and one for the empty stack, with no
    // marker for a null pointer.
    auto belt = std::make_shared<testrec::BeltElement>(testrec::BeltElement{7, {}});
    EXPECT_EQ(encoded(belt), (Bytes{7, 0, 0, 0, 0}));

    auto old = std::make_shared<testrec::BeltElement>(testrec::BeltElement{1, stack("z")});
    std::shared_ptr<testrec::BeltElement> value = old;
    EXPECT_EQ(decodeExactly(Bytes{7, 0, 0, 0, 0}, value), 5u);
    // Other holders of the old object must not see it change, so decoding replaces the pointer and
    // does not write through it.
    EXPECT_NE(value, old);
    EXPECT_EQ(value->position, 7u);
    EXPECT_EQ(old->position, 1u);

    // After a failure the pointer holds the new, partly read object.
    EXPECT_EQ(decodeExactly(Bytes{9, 0, 0, 0}, value), 0u);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->position, 9u);

    std::vector<std::shared_ptr<testrec::BeltElement>> belts;
    EXPECT_EQ(decodeExactly(concat({u32(2), {1, 0, 0, 0, 0, 2, 0, 0, 0, 0}}), belts), 14u);
    ASSERT_EQ(belts.size(), 2u);
    // Two elements of 5 bytes after the count make 14, and each becomes an object of its own.
    // Pointers that shared one object before encoding would come back separate.
    EXPECT_NE(belts[0], belts[1]);
    EXPECT_EQ(belts[1]->position, 2u);
}

// Encoding an empty pointer is a fatal stop (its line goes to the log), not a
// null dereference.
TEST(SerialContainersDeathTest, SharedPointerMustNotBeEmptyWhenEncoded) {
    std::shared_ptr<testrec::BeltElement> empty;
    Bytes out;
    // The death test runs the statement in a child process, so the stop does not end the test run
    // itself.
    EXPECT_DEATH(SerialCodec<decltype(empty)>::encode(out, empty), "");
}

TEST(SerialContainersTest, GlmVectors) {
    EXPECT_EQ(encoded(glm::ivec3(1, 2, 3)), (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(encoded(glm::uvec2(1, 2)), (Bytes{1, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(encoded(glm::vec3(1.0f, 0, 0)).size(), 12u);
    EXPECT_EQ(encoded(glm::dvec3(1.0, 0, 0)).size(), 24u);

    glm::ivec3 value(9, 9, 9);
    Bytes eleven{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0};
    EXPECT_EQ(decodeExactly(eleven, value), 0u);
    // The components are decoded in order into the destination, so x and y are already new when z
    // turns out one byte short. Only z is left unspecified by this test.
    EXPECT_EQ(value.x, 1);
    EXPECT_EQ(value.y, 2);
    eleven.push_back(0);
    EXPECT_EQ(decodeExactly(eleven, value), 12u);
    EXPECT_EQ(value, glm::ivec3(1, 2, 3));

    std::vector<glm::ivec3> positions{{1, 2, 3}, {-1, -2, -3}};
    Bytes bytes = encoded(positions);
    EXPECT_EQ(bytes.size(), 4u + 24);
    std::vector<glm::ivec3> back;
    EXPECT_EQ(decodeExactly(bytes, back), bytes.size());
    EXPECT_EQ(back, positions);
}

TEST(SerialContainersTest, NestedContainersRoundTrip) {
    std::unordered_map<uint16_t, std::vector<testrec::Port>> ports;
    ports[3].push_back({{1, 2, 3}, Side::Top, {{10, 1}, {11, 2}}, {4, 5, 6}});
    // Covers an entry with an empty vector next to a filled one; both must come back, which the
    // size check on portsBack confirms.
    ports[4];
    std::vector<std::optional<Channel>> channels{std::nullopt, Channel{1}};
    std::unordered_map<std::string, std::vector<uint8_t>> sections{{"", {1, 2}}, {"main:x", {}}};

    Bytes bytes = serialize(ports, channels, sections);
    decltype(ports) portsBack;
    decltype(channels) channelsBack;
    decltype(sections) sectionsBack;
    // The three containers follow each other without separators, so a wrong length in one would
    // shift the next. Consuming exactly bytes.size() shows that they line up.
    EXPECT_EQ(deserialize(bytes.data(), bytes.size(), portsBack, channelsBack, sectionsBack), bytes.size());
    ASSERT_EQ(portsBack.size(), 2u);
    EXPECT_EQ(portsBack[3].at(0).connections.at(1).node, 11u);
    EXPECT_EQ(portsBack[3].at(0).target, glm::ivec3(4, 5, 6));
    EXPECT_EQ(portsBack[3].at(0).side, Side::Top);
    EXPECT_EQ(channelsBack, channels);
    EXPECT_EQ(sectionsBack, sections);
}

} // namespace
