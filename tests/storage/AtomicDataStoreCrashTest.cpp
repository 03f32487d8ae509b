// The process ends after every single write or flush of a sequence of
// commits, and the disk loses, keeps or tears (in one place or many) what was
// not flushed. Reopening must find the previous or the new generation,
// complete, every time; so must a second crash during the first commit after
// that recovery.
#include <gtest/gtest.h>

#include <random>

#include "storage/AtomicDataStore.h"
#include "support/SimulatedDisk.h"
#include "support/StoreCheck.h"

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;
using testutil::SimulatedCrash;
using testutil::SimulatedDisk;

std::vector<uint8_t> contentsOf(const std::string& name, int version, size_t size) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(std::hash<std::string>{}(name) + version);
    for (size_t i = 0; i < size; ++i) bytes[i] = (random() % 4 == 0) ? random() & 0xFF : i % 7;
    return bytes;
}

struct Step {
    bool reopenBefore = false;
    Files files;
};

// Commits that add, replace and delete entries, with names sharing slots
// (child tables), an empty child table left behind, a reopen and growth.
std::vector<Step> makeSequence() {
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) names.push_back("chunks/" + std::to_string(i * 7) + ",0," + std::to_string(i));
    // Pairs that share a root slot, and a pair that shares two levels.
    std::map<uint32_t, std::string> bySlot;
    std::vector<std::string> sharing;
    for (int i = 0; sharing.size() < 6; ++i) {
        std::string name = "players/p" + std::to_string(i) + ".dat";
        auto [it, added] = bySlot.emplace(testutil::nameSlot(name, 0), name);
        if (!added) {
            sharing.push_back(it->second);
            sharing.push_back(name);
            bySlot.erase(it);
        }
    }
    std::vector<Step> steps(6);
    for (size_t i = 0; i < names.size(); ++i) steps[0].files[names[i]] = contentsOf(names[i], 0, 100 + 300 * i);
    for (auto& name : sharing) steps[0].files[name] = contentsOf(name, 0, 50);
    steps[0].files["windex.dat"] = contentsOf("windex.dat", 0, 40);

    for (int i = 0; i < 8; ++i) steps[1].files[names[i]] = contentsOf(names[i], 1, 900);
    for (int i = 0; i < 4; ++i) steps[1].files["new/" + std::to_string(i)] = contentsOf("new", i, 2000);
    for (int i = 20; i < 23; ++i) steps[1].files[names[i]] = {};

    // Empties one shared slot's child table, replaces the other pair.
    steps[2].files[sharing[0]] = {};
    steps[2].files[sharing[1]] = {};
    steps[2].files[sharing[2]] = contentsOf(sharing[2], 2, 5000);
    steps[2].files["windex.dat"] = contentsOf("windex.dat", 2, 41);

    steps[3].reopenBefore = true;
    for (int i = 0; i < 10; ++i) steps[3].files[names[i + 5]] = contentsOf(names[i + 5], 3, 3000 + 100 * i);
    steps[3].files[sharing[0]] = contentsOf(sharing[0], 3, 60);

    for (int i = 0; i < 10; ++i) steps[4].files[names[i]] = {};
    for (int i = 0; i < 6; ++i) steps[4].files["late/" + std::to_string(i)] = contentsOf("late", i, 700);

    steps[5].files["missing/never"] = {}; // a commit that deletes only an absent name
    steps[5].files["windex.dat"] = contentsOf("windex.dat", 5, 44);
    return steps;
}

Files applyChanges(Files state, const Files& changes) {
    for (auto& [name, contents] : changes) {
        if (contents.empty())
            state.erase(name);
        else
            state[name] = contents;
    }
    return state;
}

// Runs the steps until the disk crashes; returns the index of the step that
// was cut short, or -1 when all finished.
int runUntilCrash(SimulatedDisk& disk, const std::vector<Step>& steps) {
    int step = 0;
    try {
        auto store = std::make_unique<AtomicDataStore>(disk.file());
        if (!store->create("world")) return -2;
        for (; step < static_cast<int>(steps.size()); ++step) {
            if (steps[step].reopenBefore) {
                store = std::make_unique<AtomicDataStore>(disk.file());
                if (!store->open("world")) return -3;
            }
            store->update(steps[step].files, step + 1);
        }
    } catch (const SimulatedCrash&) {
        return step;
    }
    return -1;
}

// What the store reports matches `expected` exactly.
void expectStore(AtomicDataStore& store, const Files& expected) {
    auto names = store.getAllFiles();
    std::sort(names.begin(), names.end());
    std::vector<std::string> expectedNames;
    for (auto& [name, contents] : expected) expectedNames.push_back(name);
    EXPECT_EQ(names, expectedNames);
    for (auto& [name, contents] : expected) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(store.read(name, bytes)) << name;
        EXPECT_TRUE(bytes == contents) << name;
    }
}

// The states the sequence passes through: states[i] after i steps.
std::vector<Files> statesOf(const std::vector<Step>& steps) {
    std::vector<Files> states{Files{}};
    for (auto& step : steps) states.push_back(applyChanges(states.back(), step.files));
    return states;
}

const SimulatedDisk::Loss losses[] = {SimulatedDisk::Loss::DropAll, SimulatedDisk::Loss::KeepAll,
                                      SimulatedDisk::Loss::Random, SimulatedDisk::Loss::Shredded};

// After a crash the reopened image holds `before` or `after`, soundly;
// returns which (true for `after`).
bool expectRecovered(AtomicDataStore& store, const std::string& image, const Files& before, const Files& after) {
    auto checked = testutil::checkStoreImage(image);
    EXPECT_EQ(checked.problem, "");
    bool isBefore = checked.entries == before, isAfter = checked.entries == after;
    EXPECT_TRUE(isBefore || isAfter);
    expectStore(store, checked.entries);
    return isAfter;
}

// The recovered store commits on from step `next`: the rest of the sequence
// and a reopen must end at the sequence's final state, sound.
void finishSequence(SimulatedDisk& disk, std::unique_ptr<AtomicDataStore> store, const std::vector<Step>& steps,
                    size_t next, const Files& final) {
    for (; next < steps.size(); ++next) store->update(steps[next].files, next + 1);
    store.reset();
    disk.reboot(disk.durable);
    auto image = testutil::checkStoreImage(disk.durable);
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.entries, final);
    AtomicDataStore reopened(disk.file());
    ASSERT_TRUE(reopened.open("world"));
    expectStore(reopened, final);
}

TEST(AtomicDataStoreCrash, EveryWriteAndFlushOfASequenceOfCommits) {
    auto steps = makeSequence();
    auto states = statesOf(steps);
    for (size_t i = 1; i < states.size(); ++i) ASSERT_NE(states[i], states[i - 1]);

    SimulatedDisk reference;
    ASSERT_EQ(runUntilCrash(reference, steps), -1);
    const uint64_t operations = reference.operations;
    // Writes that continue one another go out as one, so a commit is a few
    // writes and its flushes; the disk tears those at every point.
    ASSERT_GT(operations, 40u);
    {
        auto image = testutil::checkStoreImage(reference.durable);
        ASSERT_EQ(image.problem, "");
        EXPECT_EQ(image.entries, states.back());
    }

    int previousFound = 0, newFound = 0, notAWorld = 0;
    std::mt19937 random(1234);
    for (uint64_t k = 1; k <= operations; ++k) {
        for (size_t lossIndex = 0; lossIndex < std::size(losses); ++lossIndex) {
            SCOPED_TRACE(testing::Message() << "crash after operation " << k << ", loss mode " << lossIndex);
            SimulatedDisk disk;
            disk.crashAfter = k;
            int step = runUntilCrash(disk, steps);
            ASSERT_GE(step, 0);
            std::string image = disk.afterCrash(losses[lossIndex], random);

            disk.reboot(image);
            auto store = std::make_unique<AtomicDataStore>(disk.file());
            if (!store->open("world")) {
                // Only a first commit that never finished leaves no world.
                EXPECT_EQ(step, 0);
                EXPECT_EQ(store->getError(), "This is not a Kelmorvane world.");
                ++notAWorld;
                continue;
            }
            bool isAfter = expectRecovered(*store, image, states[step], states[step + 1]);
            ASSERT_FALSE(testing::Test::HasFailure());
            (isAfter ? newFound : previousFound)++;
            finishSequence(disk, std::move(store), steps, isAfter ? step + 1 : step, states.back());
        }
    }
    // Both outcomes occur, and a new world's first commit can be lost.
    EXPECT_GT(previousFound, 0);
    EXPECT_GT(newFound, 0);
    EXPECT_GT(notAWorld, 0);
}

// A second crash, during the first commit after a recovery: at every write
// and flush of that commit, after a first crash at every operation of the
// sequence (each loss mode in turn). The second recovery finds the first
// one's state or the commit's.
TEST(AtomicDataStoreCrash, SecondCrashDuringTheFirstCommitAfterRecovery) {
    auto steps = makeSequence();
    auto states = statesOf(steps);
    SimulatedDisk reference;
    ASSERT_EQ(runUntilCrash(reference, steps), -1);
    const uint64_t operations = reference.operations;

    int secondCrashes = 0, previousFound = 0, newFound = 0;
    std::mt19937 random(5678);
    for (uint64_t k = 1; k <= operations; ++k) {
        SimulatedDisk disk;
        disk.crashAfter = k;
        int step = runUntilCrash(disk, steps);
        ASSERT_GE(step, 0);
        const std::string firstImage = disk.afterCrash(losses[k % std::size(losses)], random);
        disk.reboot(firstImage);
        Files recovered;
        size_t next;
        {
            AtomicDataStore store(disk.file());
            if (!store.open("world")) continue; // a first commit lost: no world to recover
            auto checked = testutil::checkStoreImage(firstImage);
            ASSERT_EQ(checked.problem, "") << "crash after operation " << k;
            recovered = checked.entries;
            next = recovered == states[step + 1] ? step + 1 : step;
        }
        if (next == steps.size()) continue;
        const Files committed = applyChanges(recovered, steps[next].files);

        // The operations of the first commit after the recovery.
        disk.reboot(firstImage);
        uint64_t commitOperations;
        {
            AtomicDataStore store(disk.file());
            ASSERT_TRUE(store.open("world"));
            store.update(steps[next].files, next + 1);
            commitOperations = disk.operations;
        }
        ASSERT_GE(commitOperations, 4u); // data, flush, index, flush, wipe, flush at least

        for (uint64_t j = 1; j <= commitOperations; ++j) {
            SCOPED_TRACE(testing::Message() << "first crash after operation " << k << ", second after " << j);
            disk.reboot(firstImage);
            disk.crashAfter = j;
            try {
                AtomicDataStore store(disk.file());
                ASSERT_TRUE(store.open("world"));
                store.update(steps[next].files, next + 1);
                FAIL() << "the commit did not crash";
            } catch (const SimulatedCrash&) {
            }
            std::string secondImage = disk.afterCrash(losses[(k + j) % std::size(losses)], random);
            disk.reboot(secondImage);
            auto store = std::make_unique<AtomicDataStore>(disk.file());
            ASSERT_TRUE(store->open("world")) << store->getError();
            bool isAfter = expectRecovered(*store, secondImage, recovered, committed);
            ASSERT_FALSE(testing::Test::HasFailure());
            ++secondCrashes;
            (isAfter ? newFound : previousFound)++;
            finishSequence(disk, std::move(store), steps, isAfter ? next + 1 : next, states.back());
        }
    }
    // Hundreds of second crashes: as many as the recovered commits have
    // writes and flushes (gathered writes make those few per commit).
    EXPECT_GT(secondCrashes, 200);
    EXPECT_GT(previousFound, 0);
    EXPECT_GT(newFound, 0);
}

} // namespace
