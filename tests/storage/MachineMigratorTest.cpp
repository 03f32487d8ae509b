/*
 * A MigrationRun supplies a small world and a block list, conversions are registered on a
 * MachineMigrator by block name, and apply() then walks the machine table. For a machine whose
 * kind has a conversion, its state entry is decoded, handed to the conversion and staged again.
 * Registration has to come before apply(), and the run is asked afterwards for staged entries, log
 * lines and the failure. A damaged entry or a conversion that returns false makes apply() return
 * false.
 */
#include <gtest/gtest.h>

#include "storage/MachineMigrator.h"
#include "support/MigrationFixtures.h"
#include "support/OldWorldBytes.h"

namespace machine_migrator_test {

using namespace oldworld;
using State = MachineMigrator::State;

// A machine table names a block by its position in this list, so 1 is the crate, 2 the pot, 3 the
// lamp, and 4 is the first index out of range.
const std::vector<std::string> blocks = {"main:air", "main:crate", "main:pot", "main:lamp"};

// A world without a machine table is a success and not damage.
TEST(MachineMigratorTest, AWorldWithoutMachinesChangesNothing) {
    MigrationRun run({{"other.dat", {1}}}, blocks);
    MachineMigrator machines(run.migrator, "nothing to do");
    bool called = false;
    machines.withMigration("main:crate", [&called](State&) { return called = true; });
    EXPECT_TRUE(machines.apply());
    EXPECT_FALSE(called);
    ASSERT_EQ(run.files.size(), 1u);
    // The one staged entry is the table itself, left empty. The untouched "other.dat" is not
    // staged.
    EXPECT_TRUE(run.files.at("machtab.dat").empty()); // deletes nothing at the commit
}

TEST(MachineMigratorTest, ConvertsTheRegisteredKindsInTableOrder) {
    // Negative coordinates are included because the chunk in an entry name is found by rounding
    // down to a multiple of 16: -1 belongs to -16, not to 0. The second machine gets no state
    // entry.
    glm::ivec3 first{-1, 5, 17}, second{40, -20, 0}, lamp{3, 3, 3}, third{-16, -17, 31};
    Bytes lampState = machineState({{"", {9, 9}}});
    MigrationRun run({{"machtab.dat", machineTable({{1, first}, {3, lamp}, {2, second}, {1, third}})},
                      {machineEntry(first), machineState({{"", {1, 2, 3}}, {"main:other", {4}}})},
                      {machineEntry(lamp), lampState},
                      {machineEntry(third), machineState({{"", {}}})}},
                     blocks);
    // The literal pins the helper, and the helper then pins stateEntryName(), so the two cannot
    // drift together unnoticed.
    EXPECT_EQ(machineEntry(first), "wgrid/lvl0/x-16/y0/z16/mach_-1_5_17.dat");
    EXPECT_EQ(MachineMigrator::stateEntryName({-1, 5, 17}), machineEntry(first));

    std::vector<MachineMigrator::Position> seen;
    MachineMigrator machines(run.migrator, "Testing the walk");
    // The later registration for the same kind has to win. If this first conversion counted, its
    // false would make apply() fail.
    machines.withMigration("main:crate", [](State&) { return false; })
        .withMigration("main:crate",
                       [&seen](State& state, const MachineMigrator::Position& position) {
                           seen.push_back(position);
                           // The right side of the assignment is evaluated before the new key is
                           // inserted, so the size is the one before the addition: 2 for the first
                           // crate and 1 for the third.
                           state["main:added"] = {static_cast<uint8_t>(state.size())};
                           return true;
                       })
        .withMigration("main:pot", [&seen](State& state) {
            EXPECT_TRUE(state.empty()); // its entry is absent
            // This form of conversion gets no position, so a marker records when the pot had its
            // turn among the crates.
            seen.push_back({0, 0, 0});
            state[""] = {7};
            return true;
        });
    ASSERT_TRUE(machines.apply());
    // The order is that of the table, with the lamp left out; the kinds are not grouped.
    EXPECT_EQ(seen, (std::vector<MachineMigrator::Position>{{-1, 5, 17}, {0, 0, 0}, {-16, -17, 31}}));

    EXPECT_EQ(sectionsOf(run.entry(machineEntry(first))),
              (std::map<std::string, Bytes>{{"", {1, 2, 3}}, {"main:other", {4}}, {"main:added", {2}}}));
    // A state that was absent before is created from what the conversion put in.
    EXPECT_EQ(sectionsOf(run.entry(machineEntry(second))), (std::map<std::string, Bytes>{{"", {7}}}));
    // A section that is present but empty survives the round trip and is not dropped.
    EXPECT_EQ(sectionsOf(run.entry(machineEntry(third))),
              (std::map<std::string, Bytes>{{"", {}}, {"main:added", {1}}}));
    // A kind without a conversion is neither read nor staged.
    EXPECT_FALSE(run.isStaged(machineEntry(lamp)));
    EXPECT_EQ(run.log("Migrating"),
              (std::vector<std::string>{"Migrating main:crate at (-1, 5, 17): Testing the walk",
                                        "Migrating main:pot at (40, -20, 0): Testing the walk",
                                        "Migrating main:crate at (-16, -17, 31): Testing the walk"}));
}

// The cases differ in where the run stops: in the table, in the block index, in the state entry or
// in the conversion.
TEST(MachineMigratorTest, StopsAtTheFirstMachineThatCannotBeConverted) {
    glm::ivec3 p{1, 2, 3};
    Bytes table = machineTable({{1, p}});
    Bytes cutTable(table.begin(), table.end() - 1);
    Bytes state = machineState({{"", {1}}, {"main:x", {2, 3}}});
    const struct {
        const char* what;
        // A count of 0x7FFFFFFF in front of a table for one machine promises far more than the
        // bytes hold, and gets the same message as a table cut by one byte.
        Bytes table;
        Bytes state;
        bool conversionSucceeds;
        std::string failure; // empty: false without a report of its own
    } cases[] = {
        {"block index at the table's end", machineTable({{4, p}}), state, true,
         "The entry 'machtab.dat' is damaged: the block ID 4 is not in the block table."},
        {"negative block index", machineTable({{-1, p}}), state, true,
         "The entry 'machtab.dat' is damaged: the block ID -1 is not in the block table."},
        {"table cut short", cutTable, state, true,
         "The entry 'machtab.dat' is damaged: the machine list does not decode."},
        {"table count beyond its bytes", ByteWriter().u32(0x7FFFFFFF).raw(table).get(), state, true,
         "The entry 'machtab.dat' is damaged: the machine list does not decode."},
        {"state cut short", table, Bytes(state.begin(), state.end() - 1), true,
         "The entry 'wgrid/lvl0/x0/y0/z0/mach_1_2_3.dat' is damaged: its component map does not decode."},
        {"conversion refuses", table, state, false, ""},
    };
    for (const auto& c : cases) {
        MigrationRun run({{"machtab.dat", c.table}, {machineEntry(p), c.state}}, blocks);
        MachineMigrator machines(run.migrator, "failing");
        // The section is emptied before the result is returned, so a state written back in spite
        // of a refusal would differ from c.state in the last check.
        machines.withMigration("main:crate", [&c](State& s) {
            s["main:x"] = {};
            return c.conversionSucceeds;
        });
        EXPECT_FALSE(machines.apply()) << c.what;
        EXPECT_EQ(run.failure(), c.failure) << c.what;
        if (!c.failure.empty()) {
            EXPECT_EQ(run.log(c.failure).size(), 1u) << c.what;
        }
        // The text of `what` decides this expectation: both index cases contain "block index".
        // Rewording a case can therefore change what is expected of the log.
        bool badIndex = std::string(c.what).find("block index") != std::string::npos;
        EXPECT_EQ(run.log("Invalid block ID in machine table: ").size(), badIndex ? 1u : 0u) << c.what;
        // Nothing written back for the machine that failed.
        EXPECT_EQ(run.entry(machineEntry(p)), c.state) << c.what;
    }
}

} // namespace machine_migrator_test
