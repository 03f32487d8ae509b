#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "core/Async.h"
#include "storage/AtomicDataStore.h"
#include "storage/DataUpdatePlanner.h"
#include "support/TestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DataUpdatePlannerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }

    void SetUp() override {
        ASSERT_TRUE(store.create(dir.file("world.kelmorvane")));
        store.update({{"kept.dat", {1}}, {"old.dat", {2}}, {"gone.dat", {3}}}, 0);
    }

    // What the planner answers for a name: nullopt when it reports the entry absent.
    std::optional<Bytes> read(const std::string& name) {
        Bytes bytes = {0xEE};
        if (!planner.read(name, store, bytes)) {
            EXPECT_TRUE(bytes.empty()) << name;
            return std::nullopt;
        }
        return bytes;
    }

    // Commits a handed-over plan on the worker pool once `release` is set;
    // the returned future is ready when the commit has finished.
    // The task lets go of the plan once its commit has finished.
    std::shared_future<void> commitLater(DataUpdatePlanner::Plan plan, uint64_t generation,
                                         std::shared_future<void> release) {
        auto finished = std::make_shared<std::promise<void>>();
        auto commit = [this, plan = std::move(plan), generation, release, finished]() mutable {
            release.wait();
            store.update(*plan, generation);
            plan.reset();
            finished->set_value();
        };
        dispatchTaskPriv(std::make_unique<GenericAsyncTask>(commit, 0.0f, AsyncTask::PriorityClass::Background));
        return finished->get_future().share();
    }

    testutil::TempDir dir;
    AtomicDataStore store;
    DataUpdatePlanner planner;
};

TEST_F(DataUpdatePlannerTest, ReadsSeeStagedContentsBeforeTheStore) {
    planner.newFile("old.dat") = {4, 4};
    Bytes& again = planner.newFile("old.dat");
    EXPECT_TRUE(again.empty());
    again = {5};
    planner.clear("gone.dat");
    planner.newFile("new.dat").push_back(6);

    EXPECT_EQ(read("old.dat"), Bytes{5});
    EXPECT_EQ(read("gone.dat"), Bytes{}); // a staged deletion reads as present and empty
    EXPECT_EQ(read("new.dat"), Bytes{6});
    EXPECT_EQ(read("kept.dat"), Bytes{1});
    EXPECT_EQ(read("absent.dat"), std::nullopt);
}

TEST_F(DataUpdatePlannerTest, UnpackHandsOverThePlanAndNumbersTheNext) {
    EXPECT_EQ(planner.getCurrentGeneration(), 1u);
    EXPECT_TRUE(planner.unpack()->empty());
    EXPECT_EQ(planner.getCurrentGeneration(), 2u);

    planner.newFile("old.dat") = {7};
    planner.clear("gone.dat");
    DataUpdatePlanner::Plan files = planner.unpack();
    EXPECT_EQ(*files, (DataUpdatePlanner::Files{{"old.dat", {7}}, {"gone.dat", {}}}));
    EXPECT_EQ(planner.getCurrentGeneration(), 3u);
    EXPECT_TRUE(planner.unpack()->empty());
    EXPECT_EQ(planner.getCurrentGeneration(), 4u);
}

TEST_F(DataUpdatePlannerTest, HandedOverEntriesReadNewUntilAndAfterTheirCommit) {
    std::promise<void> releaseFirst, releaseSecond;

    planner.newFile("old.dat") = {10};
    planner.clear("gone.dat");
    planner.newFile("new.dat") = {11};
    uint64_t first = planner.getCurrentGeneration();
    auto firstDone = commitLater(planner.unpack(), first, releaseFirst.get_future().share());

    planner.newFile("new.dat") = {12};
    uint64_t second = planner.getCurrentGeneration();
    auto secondDone = commitLater(planner.unpack(), second, releaseSecond.get_future().share());
    EXPECT_EQ(second, first + 1);

    // Neither commit has run: the store still holds the previous contents, the
    // planner answers with the handed-over ones, the newest plan first.
    EXPECT_FALSE(store.hasGenerationPassed(first));
    Bytes stored;
    ASSERT_TRUE(store.read("old.dat", stored));
    EXPECT_EQ(stored, Bytes{2});
    EXPECT_EQ(read("old.dat"), Bytes{10});
    EXPECT_EQ(read("gone.dat"), std::nullopt);
    EXPECT_EQ(read("new.dat"), Bytes{12});
    EXPECT_EQ(read("kept.dat"), Bytes{1});

    // Staged again in the plan being filled: that wins.
    planner.newFile("old.dat") = {13};
    EXPECT_EQ(read("old.dat"), Bytes{13});
    DataUpdatePlanner::Plan third = planner.unpack(); // handed over, its commit not yet run

    // One commit at a time, as the world runs them. After the first, the
    // second plan still answers for what it holds.
    releaseFirst.set_value();
    firstDone.wait();
    EXPECT_TRUE(store.hasGenerationPassed(first));
    EXPECT_FALSE(store.hasGenerationPassed(second));
    ASSERT_TRUE(store.read("new.dat", stored));
    EXPECT_EQ(stored, Bytes{11});
    EXPECT_EQ(read("new.dat"), Bytes{12});
    EXPECT_EQ(read("gone.dat"), std::nullopt);

    releaseSecond.set_value();
    secondDone.wait();
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    EXPECT_TRUE(store.hasGenerationPassed(second));
    EXPECT_FALSE(store.read("gone.dat", stored));
    ASSERT_TRUE(store.read("new.dat", stored));
    EXPECT_EQ(stored, Bytes{12});
    EXPECT_EQ(read("new.dat"), Bytes{12});
    EXPECT_EQ(read("gone.dat"), std::nullopt);
    EXPECT_EQ(read("old.dat"), Bytes{13}); // the third plan is still held for its commit
}

TEST_F(DataUpdatePlannerTest, CommittedPlansAreFreedWithoutAnyRead) {
    // A world that saves every few seconds and reads nothing back: every
    // handed-over plan is freed as soon as its commit has let go of it.
    std::vector<std::weak_ptr<const DataUpdatePlanner::Files>> plans;
    for (int save = 0; save < 100; ++save) {
        planner.newFile("chunk" + std::to_string(save % 3)) = Bytes(64 * 1024, static_cast<uint8_t>(save));
        uint64_t generation = planner.getCurrentGeneration();
        DataUpdatePlanner::Plan plan = planner.unpack();
        plans.push_back(plan);
        store.update(*plan, generation);
    }
    for (size_t i = 0; i < plans.size(); ++i) EXPECT_TRUE(plans[i].expired()) << "save " << i;
    EXPECT_EQ(read("chunk1"), Bytes(64 * 1024, 97));

    // A plan still held by a commit that has not finished is still answered
    // from, and freed after its commit like the others.
    planner.newFile("chunk0") = {1, 2, 3};
    uint64_t generation = planner.getCurrentGeneration();
    DataUpdatePlanner::Plan plan = planner.unpack();
    std::weak_ptr<const DataUpdatePlanner::Files> pending = plan;
    std::promise<void> release;
    auto done = commitLater(std::move(plan), generation, release.get_future().share());
    EXPECT_FALSE(pending.expired());
    EXPECT_EQ(read("chunk0"), (Bytes{1, 2, 3}));
    release.set_value();
    done.wait();
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    EXPECT_TRUE(pending.expired());
    EXPECT_EQ(read("chunk0"), (Bytes{1, 2, 3}));
}

} // namespace
