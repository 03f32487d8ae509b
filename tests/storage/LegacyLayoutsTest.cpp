/*
 * Old entries are built byte by byte and read back in one of two ways. Player records, machine
 * sections and grid files go through read() on a FieldReader, which keeps the damage message and
 * the count of used bytes, so the reader is asked after the read. Skins and stacks go through
 * SerialCodec, whose decode() returns the bytes used, or 0 for a refusal. Much turns on where an
 * input stops: between two fields a default may apply, inside a field it is damaged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "storage/LegacyLayouts.h"
#include "support/OldWorldBytes.h"

namespace legacy_layouts_test {

using namespace oldworld;
using L = LegacyLayouts;

// A fixed-point-form player record up to and including field `last` (1 to 11).
Bytes playerRecord(int last, const Bytes& skin = ByteWriter().str("VSP").u32(0).u32(0).u32(0)) {
    // Each field is added once `last` reaches its number, so with the same skin a shorter record
    // is a byte-for-byte prefix of a longer one. playerRecord(0) is empty; playerRecord(2) holds
    // 24 bytes of position and 12 of legacy velocity. The expected messages in the tests depend on
    // this order.
    ByteWriter w;
    if (last >= 1) w.i64(1).i64(-2).i64(3);
    // The tests expect isFixedPointForm() to hold for a record whose legacy velocity starts with
    // this NaN.
    if (last >= 2) w.f32(nanFloat).f32(1).f32(2);
    if (last >= 3) w.f32(0.25f);
    if (last >= 4) w.f32(-0.5f);
    if (last >= 5) w.list({stack("main:stick", 2), emptyStack()});
    if (last >= 6) w.str("alice");
    if (last >= 7) w.raw(skin);
    if (last >= 8) w.u32(1).str("main:stone").u64(0x8001);
    if (last >= 9) w.u8(1);
    if (last >= 10) w.u32(1).str("home").i32(-4).i32(9).u8(1).u8(10).u8(20).u8(30).u8(255).u8(0).u8(0).u8(0).u8(7);
    if (last >= 11) w.i64(5).i64(6).i64(-7);
    return w;
}

// The bytes without the last n.
Bytes cut(Bytes bytes, size_t n) {
    // n must not exceed the size: the subtraction is unsigned and would wrap round to a huge
    // resize.
    bytes.resize(bytes.size() - n);
    return bytes;
}

// The record comes back even after a failed read, holding what was read before the failure. Only
// the caller's `in` knows whether the read failed.
L::OldPlayerRecord readPlayer(FieldReader& in) {
    L::OldPlayerRecord record;
    record.read(in);
    return record;
}

// A missing velocity is filled in as 0, but a missing second float or flag is not, so the field at
// which the bytes stop decides between a shorter record and a damaged one.
TEST(LegacyLayoutsTest, PlayerRecordsEndingEarlyKeepDefaultsOnlyWhereThereAreDefaults) {
    {
        // Without its velocity: every other field, the velocity 0.
        Bytes bytes = playerRecord(10);
        FieldReader in(bytes);
        L::OldPlayerRecord r = readPlayer(in);
        EXPECT_FALSE(in.isDamaged()) << in.getProblem();
        // The whole input is used: the absent velocity took no bytes and nothing before it was
        // left unread.
        EXPECT_EQ(in.getUsed(), bytes.size());
        EXPECT_TRUE(r.isFixedPointForm());
        EXPECT_EQ(r.position, (std::array<int64_t, 3>{1, -2, 3}));
        EXPECT_EQ(r.firstFloat, 0.25f);
        EXPECT_EQ(r.secondFloat, -0.5f);
        ASSERT_EQ(r.inventory.size(), 2u);
        EXPECT_EQ(r.inventory[0].bytes, stack("main:stick", 2));
        EXPECT_TRUE(r.inventory[1].isEmpty());
        EXPECT_EQ(r.name, "alice");
        ASSERT_EQ(r.milestones.size(), 1u);
        EXPECT_EQ(r.milestones[0].mask, 0x8001u);
        EXPECT_TRUE(r.flag);
        ASSERT_EQ(r.pins.size(), 1u);
        EXPECT_EQ(r.pins[0].name, "home");
        EXPECT_EQ(r.pins[0].y, 9);
        // This is the last byte of the pin and of the record, so a field read at the wrong width
        // further up would show here.
        EXPECT_EQ(r.pins[0].extra[3], 7);
        EXPECT_EQ(r.velocity, (std::array<int64_t, 3>{0, 0, 0}));
    }
    {
        Bytes bytes = playerRecord(11);
        FieldReader in(bytes);
        L::OldPlayerRecord r = readPlayer(in);
        EXPECT_FALSE(in.isDamaged());
        EXPECT_EQ(r.velocity, (std::array<int64_t, 3>{5, 6, -7}));
    }
    // Ending where a field without a default should be, or inside a field, is damage.
    const struct {
        // The wording tells the two kinds of damage apart. A record that stops between fields
        // "ends before" the next one; a record that stops inside a field has one that "does not
        // decode". For example, playerRecord(2) is 36 bytes, and cutting 2 leaves the legacy
        // velocity 10 of its 12.
        Bytes bytes;
        const char* problem;
    } damaged[] = {
        {playerRecord(0), "it ends before the legacy velocity"},
        {playerRecord(1), "it ends before the legacy velocity"},
        {playerRecord(3), "it ends before the second float"},
        {playerRecord(8), "it ends before the flag"},
        {cut(playerRecord(11), 1), "the velocity does not decode"},
        {cut(playerRecord(2), 2), "the legacy velocity does not decode"},
    };
    for (const auto& c : damaged) {
        FieldReader in(c.bytes);
        readPlayer(in);
        EXPECT_EQ(in.getProblem(), c.problem) << c.bytes.size();
    }
}

// A skin is a 16-byte header, the name with its end byte and three sizes, followed by 4 bytes for
// each voxel.
TEST(LegacyLayoutsTest, SkinsAreCheckedBeforeTheirVoxelsAreTaken) {
    {
        // Sizes 65, 1, 1: the skin fails, and what follows keeps its defaults.
        Bytes bytes = playerRecord(10, ByteWriter().str("VSP").u32(65).u32(1).u32(1).raw(Bytes(4 * 65, 9)));
        // All 260 voxel bytes are present, so it is the size 65 that gets refused and not a
        // shortage of input. The name, read before the skin, keeps its value.
        FieldReader in(bytes);
        L::OldPlayerRecord r = readPlayer(in);
        EXPECT_EQ(in.getProblem(), "the skin does not decode");
        EXPECT_EQ(r.name, "alice");
        EXPECT_EQ(r.skin, L::Skin{});
        EXPECT_TRUE(r.milestones.empty());
        EXPECT_FALSE(r.flag);
        EXPECT_TRUE(r.pins.empty());
    }
    // The bytes used are 16 + 4 * x * y * z: sizes 2, 1 and 3 give 16 + 24 = 40, and 23 voxel
    // bytes are one too few. With sizes 0x10000, 0x10000 and 1 the product is 1 << 32, which is 0
    // in 32 bits, so a check of the wrapped product alone would take the bare header for a whole
    // skin.
    const struct {
        Bytes bytes;
        size_t used; // 0: refused
    } skins[] = {
        {ByteWriter().str("VSP").u32(0).u32(0).u32(0), 16},
        {ByteWriter().str("VSP").u32(0).u32(0).u32(0).u8(1), 16},
        {ByteWriter().str("VSP").u32(2).u32(1).u32(3).raw(Bytes(24, 1)), 40},
        {ByteWriter().str("VSP").u32(64).u32(64).u32(64).raw(Bytes(4 * 64 * 64 * 64, 2)), 16 + 4 * 64 * 64 * 64},
        {ByteWriter().str("VSP").u32(2).u32(1).u32(3).raw(Bytes(23, 1)), 0},
        {ByteWriter().str("VSP").u32(1).u32(64).u32(65), 0},
        {ByteWriter().str("VSX").u32(0).u32(0).u32(0), 0},
        {ByteWriter().str("VSP").u32(0).u32(0), 0},
        // Sizes whose product overflows 32 bits are refused by the size limit.
        {ByteWriter().str("VSP").u32(0x10000).u32(0x10000).u32(1), 0},
    };
    for (const auto& c : skins) {
        L::Skin skin;
        EXPECT_EQ(SerialCodec<L::Skin>::decode(c.bytes.data(), c.bytes.size(), skin), c.used) << c.bytes.size();
        if (c.used) {
            // Only the used part is compared, since one accepted input has an extra byte after its
            // 16.
            EXPECT_EQ(serialize(skin), Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.used)));
        }
    }
}

// A stack is kept as raw bytes, so a name that no block or item answers to still comes back
// unchanged.
TEST(LegacyLayoutsTest, StacksKeepTheirBytesWhateverTheirKind) {
    // A stack is its name with an end byte, one count byte, a 4-byte state length and the state;
    // an empty stack is a single 0. "main:stick" takes 11 bytes and then 5, because a count of 256
    // still fits the one byte.
    const struct {
        Bytes bytes;
        size_t used;
    } cases[] = {
        {{0}, 1},
        {stack("main:unknownRelic", 17, {1, 2, 3}), 18 + 1 + 4 + 3},
        {stack("main:stick", 256), 11 + 5},
        {{}, 0},
        {Bytes{'a', 'b'}, 0},                                   // no end of the name
        {ByteWriter().str("main:x").u8(0).u8(0), 0},            // cut inside the state length
        {ByteWriter().str("main:x").u8(0).u32(4).u8(1), 0},     // state shorter than its length
        {ByteWriter().str("main:x").u8(0).u32(0x80000000u), 0}, // a length no stack can have
    };
    for (const auto& c : cases) {
        L::Stack stack;
        // The extra byte lies in the buffer but outside the length given to decode(). A decoder
        // that read past its length would land on it rather than outside the allocation, and for
        // the empty case data() still points at a real byte.
        Bytes input = c.bytes;
        input.push_back(0xEE); // what follows is not the stack's
        ASSERT_EQ(SerialCodec<L::Stack>::decode(input.data(), c.bytes.size(), stack), c.used);
        if (c.used) {
            EXPECT_EQ(serialize(stack), c.bytes);
        }
    }
}

// Whether a short section is accepted depends on its layout: the reactor, the rig and the clock
// have defaults for what is absent, the pot does not.
TEST(LegacyLayoutsTest, MachineSectionsTakeTheirDefaultsAfterTheItemList) {
    Bytes list = ByteWriter().list(numberedStacks(36));
    {
        FieldReader in(list);
        L::ChemicalReactor reactor;
        reactor.read(in);
        EXPECT_FALSE(in.isDamaged());
        EXPECT_EQ(reactor.chamber.size(), 36u);
        EXPECT_FALSE(reactor.isSwitchedOnPriv);
        EXPECT_EQ(reactor.temperature, 300);
        EXPECT_EQ(reactor.bufferedEnergy, 0);
        // The new state leaves out the item list and spells out the default temperature of 300.
        // The comparison covers the full 37 bytes, so a field added, dropped, moved or resized in
        // newState() fails here.
        EXPECT_EQ(reactor.newState(), ByteWriter()
                                          .u8(0)
                                          .i32(300)
                                          .i32(0)
                                          .u32(0)
                                          .u8(0)
                                          .u8(0)
                                          .i32(0)
                                          .u8(0)
                                          .u8(0)
                                          .i32(0)
                                          .u8(0)
                                          .u8(0)
                                          .i32(0)
                                          .u8(0)
                                          .u8(0)
                                          .i32(0)
                                          .get());
    }
    {
        Bytes rigList = ByteWriter().list(numberedStacks(30));
        FieldReader in(rigList);
        L::MiningRig rig;
        rig.read(in);
        EXPECT_FALSE(in.isDamaged());
        // These two defaults are not 0, so a rig whose absent fields were merely zeroed would fail
        // here and again in the new state below.
        EXPECT_EQ(rig.pipesLeft, 32);
        EXPECT_EQ(rig.numLasers, 1);
        EXPECT_EQ(rig.currentMiningDamage, 0);
        Bytes state = rig.newState();
        EXPECT_EQ(state, ByteWriter()
                             .i32(0)
                             .i32(0)
                             .i32(0)
                             .u32(0)
                             .i32(32)
                             .i32(1)
                             .i32(0)
                             .u32(0)
                             .u8(0)
                             .u32(0)
                             .u8(0)
                             .u8(0)
                             .u8(0)
                             .u8(0)
                             .get());
    }
    {
        // Two of the four values: the others 0, and no item list.
        Bytes clock = ByteWriter().u64(11).u64(22);
        // The 16 bytes stop exactly between the second and third value. The values are taken one
        // at a time, which is why a partial set is accepted.
        FieldReader in(clock);
        L::QuartzClock q;
        q.read(in);
        EXPECT_FALSE(in.isDamaged());
        EXPECT_EQ(q.values, (std::array<uint64_t, 4>{11, 22, 0, 0}));
        EXPECT_TRUE(q.items.empty());
    }
    {
        // A pot's values have no defaults.
        Bytes section = ByteWriter().list(numberedStacks(3)).u32(1).u32(2);
        FieldReader in(section);
        // The two numbers after the list are read, and the input then stops on a field boundary.
        // Without a default that is still damage, worded as an early end.
        L::Pot pot;
        pot.read(in);
        EXPECT_EQ(in.getProblem(), "it ends before the fuelCurrent");
    }
    {
        // A section cut inside a field is damaged, not short.
        Bytes cut = ByteWriter().list(numberedStacks(7)).u8(5).u8(0);
        // The two bytes after the list are too few for the progress, so the defaults do not come
        // into play.
        FieldReader in(cut);
        L::ItemProcessor processor;
        processor.read(in);
        EXPECT_EQ(in.getProblem(), "the progress does not decode");
    }
}

// Reading and checking are separate steps: read() finds fields that do not decode, and
// checkCells() judges what the decoded cells refer to.
TEST(LegacyLayoutsTest, GridFilesNeedEveryCellToNameABlock) {
    DenseArray cells(1, 4096);
    // One bit per cell is enough for two palette entries. Cell 5 names entry 1, which exists in
    // {7, 8} but not in {7}.
    cells.set(5, 1);
    Bytes metas(4096, 0);
    // An empty monitor list is just its 4-byte count, so cutting 4 bytes gives the older form,
    // while cutting 5 also takes a byte of the meta array. A cell array of 0 bits makes each cell
    // name entry 0. The id 1 << 24 would need 33 bits once 8 meta bits are packed below it.
    const struct {
        Bytes bytes;
        std::string problem;
    } cases[] = {
        {gridFile({7, 8}, cells, metas, {{1, 2, 3}}), ""},
        // Without monitors: an older, shorter file.
        {cut(gridFile({7, 8}, cells, metas, {}), 4), ""},
        {gridFile({7}, cells, metas, {}), "cell 5 names palette entry 1 of 1"},
        {gridFile({}, DenseArray(8, 4095), metas, {}), "its cell array holds 4095 cells instead of 4096"},
        {gridFile({1u << 24}, DenseArray(0, 4096), metas, {}),
         "cell 0 holds the block id 16777216, too large for a cell"},
        {cut(gridFile({7, 8}, cells, metas, {}), 5), "the meta array does not decode"},
        {ByteWriter().u32(2).u32(7), "the palette does not decode"},
    };
    for (const auto& c : cases) {
        FieldReader in(c.bytes);
        L::GridFile grid;
        grid.read(in);
        // checkCells() is asked only after an undamaged read, since its answer means nothing for a
        // half-read grid. An empty string stands for success in both steps.
        std::string problem = in.isDamaged() ? in.getProblem() : grid.checkCells();
        EXPECT_EQ(problem, c.problem);
    }
}

} // namespace legacy_layouts_test
