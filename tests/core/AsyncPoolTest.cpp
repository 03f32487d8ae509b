// The worker pool: workers driven by hand (no threads) for the exact dispatch
// and choice rules, and started pools for barriers across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/AsyncPool.h"
#include "core/Log.h"
#include "support/TestUtil.h"

using async::AsyncPool;
using PriorityClass = AsyncTask::PriorityClass;

namespace {

// Records the order in which jobs ran.
struct RunLog {
    // Held by both add() and take(), so jobs may report from whichever thread runs them.
    std::mutex mutex;
    std::vector<std::string> names;
    void add(const std::string& name) {
        std::lock_guard<std::mutex> guard(mutex);
        names.push_back(name);
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(mutex);
        // Moving the vector out leaves it empty, so each take() returns only what ran since the
        // one before. The guard is still held while the result is built.
        return std::move(names);
    }
};

// The name is copied into the job, but the log is held by reference and must be alive when the job
// runs. The deadline picks a bucket for Primary and Secondary jobs; Background jobs are expected
// in the order they came.
std::unique_ptr<AsyncTask> job(RunLog& log, std::string name, float deadline, PriorityClass priorityClass) {
    return std::make_unique<GenericAsyncTask>([&log, name] { log.add(name); }, deadline, priorityClass);
}

// A job whose deadline comes from the context's functions at its position,
// and that is dropped when the context holds none.
class PositionedTask : public AsyncTask {
public:
    // The counter is raised in the destructor, so it covers jobs that ran as well as jobs that
    // were dropped.
    PositionedTask(RunLog& log, std::string name, glm::ivec3 position, int* destroyed)
        : AsyncTask(PriorityClass::Secondary), log(log), name(std::move(name)), position(position),
          destroyed(destroyed) {}
    ~PositionedTask() override { ++*destroyed; }
    // No value means the job is no longer wanted. Otherwise the most urgent of the functions
    // counts, starting from 1.0 as the upper bound: with x / 100 as the only function, x = 50
    // gives 0.5.
    std::optional<float> getRelativeDeadline(const PriorityContext& context) override {
        if (context.deadlineFunctions.empty()) return std::nullopt;
        float deadline = 1.0f;
        for (const auto& function : context.deadlineFunctions) deadline = std::min(deadline, function(position));
        return deadline;
    }
    void execute() override { log.add(name); }

private:
    RunLog& log;
    std::string name;
    glm::ivec3 position;
    int* destroyed;
};

// A job that is no longer wanted at dispatch.
class UnwantedTask : public AsyncTask {
public:
    // Gives no deadline whatever the context holds. The two flags belong to the test, because the
    // object itself is gone by the time they are read.
    UnwantedTask(bool* ran, bool* destroyed) : AsyncTask(PriorityClass::Secondary), ran(ran), destroyed(destroyed) {}
    ~UnwantedTask() override { *destroyed = true; }
    std::optional<float> getRelativeDeadline(const PriorityContext&) override { return std::nullopt; }
    void execute() override { *ran = true; }

private:
    bool* ran;
    bool* destroyed;
};

// Runs one worker's jobs on the calling thread until runNext() finds nothing more. The result also
// holds names logged by earlier runNext() calls that nobody has taken yet.
std::vector<std::string> drain(AsyncPool& pool, int worker, RunLog& log) {
    while (pool.getWorker(worker).runNext()) {
    }
    return log.take();
}

using Names = std::vector<std::string>;

} // namespace

// Job i goes to worker i % 3, and draining one worker yields its own jobs only: an idle worker
// takes nothing from the others.
TEST(AsyncPool, DispatchesInStrictRoundRobin) {
    AsyncPool pool(3);
    RunLog log;
    for (int i = 0; i < 6; ++i) pool.dispatchTaskPriv(job(log, std::to_string(i), 0, PriorityClass::Background));
    EXPECT_EQ(pool.getPendingTasks(), 6);
    for (int w = 0; w < 3; ++w) EXPECT_EQ(pool.getWorker(w).getPendingCount(), 2);

    EXPECT_EQ(drain(pool, 0, log), (Names{"0", "3"}));
    EXPECT_EQ(drain(pool, 1, log), (Names{"1", "4"}));
    EXPECT_EQ(drain(pool, 2, log), (Names{"2", "5"}));
    EXPECT_EQ(pool.getPendingTasks(), 0);

    // The seventh dispatch carries on the rotation, 6 % 3 = 0. Running the queues empty did not
    // disturb the turn.
    pool.dispatchTaskPriv(job(log, "6", 0, PriorityClass::Background));
    EXPECT_EQ(pool.getWorker(0).getPendingCount(), 1);
    EXPECT_EQ(pool.getWorker(1).getPendingCount(), 0);
    EXPECT_EQ(drain(pool, 0, log), (Names{"6"}));
}

TEST(AsyncPool, BucketOfADeadline) {
    struct Case {
        float deadline;
        int bucket;
    };
    // There are 32 buckets, each 1/32 = 0.03125 wide: 0.0312 * 32 = 0.998 falls in bucket 0,
    // 0.0313 * 32 = 1.002 in bucket 1. Everything from 1.0 on shares bucket 31. The value 1e30
    // does not fit an int, so the bound has to apply before the conversion.
    const Case cases[] = {{0.0f, 0},   {0.03f, 0},  {0.0312f, 0},   {0.0313f, 1}, {0.5f, 16},
                          {0.999f, 31}, {1.0f, 31}, {7.5f, 31}, {1e30f, 31}};
    for (const Case& c : cases) EXPECT_EQ(async::bucketForDeadline(c.deadline), c.bucket) << c.deadline;
}

TEST(AsyncPool, BucketsRunByDeadlineThenArrivalClassOneFirst) {
    AsyncPool pool(1);
    RunLog log;
    pool.dispatchTaskPriv(job(log, "late", 0.999f, PriorityClass::Secondary));
    pool.dispatchTaskPriv(job(log, "beyond", 7.5f, PriorityClass::Secondary));
    pool.dispatchTaskPriv(job(log, "mid", 0.5f, PriorityClass::Secondary));
    pool.dispatchTaskPriv(job(log, "urgent", 0.03f, PriorityClass::Secondary));
    pool.dispatchTaskPriv(job(log, "urgent2", 0.0f, PriorityClass::Secondary));
    // Class 1 before class 2 even in a less urgent bucket.
    pool.dispatchTaskPriv(job(log, "remesh", 0.9f, PriorityClass::Primary));
    // Inside a bucket only arrival counts: urgent (0.03) and urgent2 (0.0) both fall in bucket 0,
    // so urgent runs first despite its later deadline. In the same way late and beyond share
    // bucket 31. The job remesh sits in bucket 28 and still leads because of its class.
    EXPECT_EQ(drain(pool, 0, log), (Names{"remesh", "urgent", "urgent2", "mid", "late", "beyond"}));
}

TEST(AsyncPool, StreakRuleLetsAFifoJobInAfterFourBucketJobs) {
    AsyncPool pool(1);
    RunLog log;
    pool.dispatchTaskPriv(job(log, "f1", 0, PriorityClass::Background));
    for (int i = 1; i <= 3; ++i) pool.dispatchTaskPriv(job(log, "b" + std::to_string(i), 0.1f, PriorityClass::Secondary));
    pool.dispatchTaskPriv(job(log, "f2", 0, PriorityClass::Background));
    for (int i = 4; i <= 5; ++i) pool.dispatchTaskPriv(job(log, "b" + std::to_string(i), 0.1f, PriorityClass::Secondary));
    // The jobs b1 to b4 run while f1 waits, which makes a streak of four, so f1 gets its turn.
    // After that b5 goes first again, and f2 follows once the buckets are empty.
    EXPECT_EQ(drain(pool, 0, log), (Names{"b1", "b2", "b3", "b4", "f1", "b5", "f2"}));

    // While no first-in-first-out job waits the buckets are served without
    // limit, and the streak does not build up meanwhile.
    for (int i = 1; i <= 6; ++i) pool.dispatchTaskPriv(job(log, "c" + std::to_string(i), 0.1f, PriorityClass::Primary));
    EXPECT_EQ(drain(pool, 0, log), (Names{"c1", "c2", "c3", "c4", "c5", "c6"}));
    pool.dispatchTaskPriv(job(log, "f3", 0, PriorityClass::Background));
    for (int i = 7; i <= 10; ++i) pool.dispatchTaskPriv(job(log, "c" + std::to_string(i), 0.1f, PriorityClass::Primary));
    // Only three bucket jobs pass before f3, so the streak already stood at one when f3 arrived.
    // Had c1 to c6 counted towards it, f3 would have run ahead of c7.
    EXPECT_EQ(drain(pool, 0, log), (Names{"c7", "c8", "c9", "f3", "c10"}));
}

TEST(AsyncPool, UnwantedJobIsDroppedAndPendingCountRestored) {
    AsyncPool pool(2);
    RunLog log;
    pool.dispatchTaskPriv(job(log, "kept", 0, PriorityClass::Background));
    int before = pool.getPendingTasks();
    bool ran = false;
    bool destroyed = false;
    pool.dispatchTaskPriv(std::make_unique<UnwantedTask>(&ran, &destroyed));
    // Checked before a worker has run: the job is turned away and destroyed inside the dispatch
    // call itself.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(pool.getPendingTasks(), before);
    // Worker 1 was next in turn after "kept", so this is where the job would have been queued.
    EXPECT_EQ(pool.getWorker(1).getPendingCount(), 0);
    EXPECT_FALSE(pool.getWorker(1).runNext());
    EXPECT_FALSE(ran);
    EXPECT_EQ(drain(pool, 0, log), (Names{"kept"}));
    EXPECT_EQ(pool.getPendingTasks(), 0);
}

TEST(AsyncPool, InvalidPriorityClassIsFatal) {
    AsyncPool pool(1);
    std::string log = testutil::crashLogOf([&] {
        // The cast makes a value that names none of the classes. The pool has to stop with a
        // message instead of filing such a job in some queue.
        pool.dispatchTaskPriv(std::make_unique<GenericAsyncTask>([] {}, 0.0f, static_cast<PriorityClass>(3)));
    });
    EXPECT_NE(log.find("[CRASH] Invalid priority class!"), std::string::npos);
}

TEST(AsyncPool, ReshuffleResortsBucketsAndDropsUnwantedJobs) {
    AsyncPool pool(1);
    RunLog log;
    int destroyed = 0;
    // Deadline = x / 100 of the job's position.
    auto byX = std::make_shared<AsyncTask::PriorityContext>();
    byX->deadlineFunctions.push_back([](const glm::ivec3& p) { return static_cast<float>(p.x) / 100.0f; });
    // This context is in force for the next dispatches, so a, b and c get deadlines 0.1, 0.5 and
    // 0.9, which are buckets 3, 16 and 28.
    pool.setPriorityContext(byX, false);
    pool.dispatchTaskPriv(std::make_unique<PositionedTask>(log, "a", glm::ivec3(10, 90, 0), &destroyed));
    pool.dispatchTaskPriv(std::make_unique<PositionedTask>(log, "b", glm::ivec3(50, 50, 0), &destroyed));
    pool.dispatchTaskPriv(std::make_unique<PositionedTask>(log, "c", glm::ivec3(90, 10, 0), &destroyed));
    pool.dispatchTaskPriv(job(log, "fixed", 0.4f, PriorityClass::Secondary));

    // Without the reshuffle request a new context leaves the buckets alone.
    auto byY = std::make_shared<AsyncTask::PriorityContext>();
    byY->deadlineFunctions.push_back([](const glm::ivec3& p) { return static_cast<float>(p.y) / 100.0f; });
    pool.setPriorityContext(byY, false);
    // By y, job a would have deadline 0.9 and run last. It still runs first, so its bucket dates
    // from the dispatch.
    EXPECT_TRUE(pool.getWorker(0).runNext());
    EXPECT_EQ(log.take(), (Names{"a"}));

    pool.dispatchTaskPriv(std::make_unique<PositionedTask>(log, "a", glm::ivec3(10, 90, 0), &destroyed));
    pool.setPriorityContext(byY, true);
    // Sorted again by y: c has 0.1, b has 0.5 and the new a has 0.9. The job "fixed" keeps its own
    // 0.4, bucket 12, and so lands between c and b.
    EXPECT_EQ(drain(pool, 0, log), (Names{"c", "fixed", "b", "a"}));

    // An empty context drops every positioned job at the next pick.
    for (const char* name : {"x", "y"})
        pool.dispatchTaskPriv(std::make_unique<PositionedTask>(log, name, glm::ivec3(1, 1, 1), &destroyed));
    // Both were dispatched while the y context was still in force, so they were accepted and
    // counted. Only the change of context makes them unwanted.
    EXPECT_EQ(pool.getPendingTasks(), 2);
    pool.setPriorityContext(std::make_shared<AsyncTask::PriorityContext>(), true);
    EXPECT_FALSE(pool.getWorker(0).runNext());
    EXPECT_EQ(pool.getPendingTasks(), 0);
    EXPECT_EQ(pool.getWorker(0).getPendingCount(), 0);
    // Four from the first half, a, b, c and the second a, which ran, and then x and y, which were
    // dropped.
    EXPECT_EQ(destroyed, 6);
    EXPECT_TRUE(log.take().empty());
}

TEST(AsyncPool, BarrierOnIdlePoolRunsOnceOnTheLastWorker) {
    AsyncPool pool(3);
    int calls = 0;
    // Each worker has to pass the barrier once its own queues are empty, and the worker that
    // passes last runs the callback. Here the workers are driven in order, so that is worker 2.
    pool.afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [&] { ++calls; });
    EXPECT_EQ(calls, 0); // never on the caller's thread
    EXPECT_FALSE(pool.getWorker(0).runNext());
    EXPECT_FALSE(pool.getWorker(1).runNext());
    EXPECT_EQ(pool.getPendingTasks(), 0);
    EXPECT_TRUE(pool.getWorker(2).runNext());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(pool.getWorker(2).runNext());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pool.getPendingTasks(), 0);
}

TEST(AsyncPool, QueuesEmptyBarrierWaitsForJobsQueuedBeforeAndAfter) {
    AsyncPool pool(2);
    RunLog log;
    pool.dispatchTaskPriv(job(log, "j0", 0, PriorityClass::Background)); // worker 0
    pool.dispatchTaskPriv(job(log, "j1", 0, PriorityClass::Background)); // worker 1
    pool.dispatchTaskPriv(job(log, "j2", 0.5f, PriorityClass::Secondary)); // worker 0
    pool.afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [&] { log.add("barrier"); });

    // Draining goes on until nothing is left, so worker 1 also passes the barrier here.
    EXPECT_EQ(drain(pool, 1, log), (Names{"j1"}));
    EXPECT_TRUE(pool.getWorker(0).runNext());
    // The barrier takes no turn in the rotation: this is the fourth dispatch, 3 % 2 = 1.
    pool.dispatchTaskPriv(job(log, "j3", 0, PriorityClass::Background)); // worker 1
    pool.dispatchTaskPriv(job(log, "j4", 0, PriorityClass::Background)); // worker 0, queued after the barrier
    // The name j2 comes from the single runNext() above, where the bucket job went ahead of j0.
    // Worker 0 passes last, after j4, and runs the callback. It does not wait for j3, because
    // worker 1 had already passed when j3 was queued.
    EXPECT_EQ(drain(pool, 0, log), (Names{"j2", "j0", "j4", "barrier"}));
    EXPECT_EQ(drain(pool, 1, log), (Names{"j3"}));
    EXPECT_EQ(pool.getPendingTasks(), 0);
}

TEST(AsyncPool, NextPickBarrierPassesBeforeQueuedJobs) {
    AsyncPool pool(2);
    RunLog log;
    pool.dispatchTaskPriv(job(log, "j0", 0, PriorityClass::Background)); // worker 0
    pool.dispatchTaskPriv(job(log, "j1", 0, PriorityClass::Background)); // worker 1
    pool.dispatchTaskPriv(job(log, "j2", 0, PriorityClass::Background)); // worker 0
    pool.afterAsyncBarrier(AsyncBarrier::NextPick, [&] { log.add("barrier"); });
    EXPECT_EQ(pool.getPendingTasks(), 3); // passes are counted once they are picked
    // Passing is a pick of its own: runNext() reports work done although no job ran and the
    // callback is not yet due. Worker 1 passes last and runs the callback, with j1 still queued.
    EXPECT_TRUE(pool.getWorker(0).runNext());
    EXPECT_EQ(log.take(), Names{});
    EXPECT_TRUE(pool.getWorker(1).runNext());
    EXPECT_EQ(log.take(), Names{"barrier"});
    EXPECT_EQ(drain(pool, 0, log), (Names{"j0", "j2"}));
    EXPECT_EQ(drain(pool, 1, log), (Names{"j1"}));
}

TEST(AsyncPool, SingleWorkerRunsEverythingByTheRules) {
    AsyncPool pool(1);
    RunLog log;
    pool.dispatchTaskPriv(job(log, "save", 1.0f, PriorityClass::Background));
    pool.dispatchTaskPriv(job(log, "load", 0.0f, PriorityClass::Secondary));
    pool.afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [&] { log.add("barrier"); });
    pool.dispatchTaskPriv(job(log, "mesh", 0.9f, PriorityClass::Primary));
    // The job mesh was dispatched after the barrier but is still waited for, as the barrier needs
    // empty queues. Two bucket jobs do not reach the streak of four, so the Background job save
    // runs only when the buckets are empty.
    EXPECT_EQ(drain(pool, 0, log), (Names{"mesh", "load", "save", "barrier"}));
}

TEST(AsyncPoolThreads, BarrierOnIdlePoolRunsOnceOnAWorkerThread) {
    AsyncPool pool(3);
    pool.start(false);
    std::atomic<int> calls{0};
    std::promise<std::thread::id> ranOn;
    pool.afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [&] {
        // Setting a promise twice throws. With this check a second call would only raise the
        // counter, and the comparison after stop() would report it.
        if (calls.fetch_add(1) == 0) ranOn.set_value(std::this_thread::get_id());
    });
    EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());
    // A second barrier gives a wrongly repeated callback time to show up before the counter is
    // read.
    pool.awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    pool.stop();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(pool.getPendingTasks(), 0);
}

TEST(AsyncPoolThreads, BarrierWaitsForJobsQueuedBehindALongJob) {
    AsyncPool pool(2);
    pool.start(false);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> longJobStarted;
    std::atomic<int> finished{0};
    auto count = [&] { finished.fetch_add(1); };

    // Worker 0 runs a job that waits for the test; more jobs queue behind it.
    pool.dispatchTaskPriv(std::make_unique<GenericAsyncTask>(
        [&] {
            longJobStarted.set_value();
            released.wait();
            finished.fetch_add(1);
        },
        0.0f, PriorityClass::Background));
    // Worker 0 is now known to be inside the long job, so whatever is dispatched to it from here
    // on queues up behind that job.
    longJobStarted.get_future().wait();
    for (int i = 0; i < 9; ++i)
        pool.dispatchTaskPriv(std::make_unique<GenericAsyncTask>(count, 0.2f, PriorityClass::Secondary));

    std::promise<int> seenAtBarrier;
    // The callback reads the counter at the moment it runs. It cannot run before the release,
    // because worker 0 cannot pass while the long job holds it.
    pool.afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [&] { seenAtBarrier.set_value(finished.load()); });
    // Queued after the barrier to worker 0 before it empties: waited for too.
    for (int i = 0; i < 10; ++i)
        pool.dispatchTaskPriv(std::make_unique<GenericAsyncTask>(count, 0.0f, PriorityClass::Background));
    std::future<int> barrierResult = seenAtBarrier.get_future();
    EXPECT_GT(pool.getPendingTasks(), 0);
    release.set_value();
    int seen = barrierResult.get();
    // Every job of worker 0 ran before the barrier; worker 1's may still run.
    EXPECT_GE(seen, 1 + 4 + 5);
    // The first barrier did not cover jobs that reached worker 1 after it had passed. This one is
    // set after all dispatches, so it covers all 20.
    pool.awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    EXPECT_EQ(finished.load(), 20);
    // Right after a barrier its own pass may still be counted; not once stopped.
    pool.stop();
    EXPECT_EQ(pool.getPendingTasks(), 0);
}

TEST(AsyncPoolThreads, JobsDispatchedFromJobsAndManyProducers) {
    AsyncPool pool(4);
    pool.start(false);
    std::atomic<int> ran{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p) {
        producers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // The job dispatches its child from a worker thread, so the pool takes jobs from
                // its own workers and from three outside threads at the same time.
                pool.dispatchTaskPriv(std::make_unique<GenericAsyncTask>(
                    [&] {
                        ran.fetch_add(1);
                        pool.dispatchTaskPriv(std::make_unique<GenericAsyncTask>([&] { ran.fetch_add(1); }, 0.5f,
                                                                                 PriorityClass::Primary));
                    },
                    0.3f, PriorityClass::Secondary));
            }
        });
    }
    // All first-level jobs have to be dispatched before the first barrier is set, otherwise it
    // would not cover them.
    for (auto& producer : producers) producer.join();
    auto context = std::make_shared<AsyncTask::PriorityContext>();
    // An empty context with a reshuffle would drop positioned jobs. These jobs carry a fixed
    // deadline, so none may be lost while the workers are busy.
    pool.setPriorityContext(context, true);
    // The first barrier sees every first-level job done, so every child is
    // dispatched before the second is set.
    pool.awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    // A child can land on a worker that has already passed the first barrier, so one barrier alone
    // would not prove that the children ran.
    pool.awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    // 3 producers * 200 jobs = 600, and each job adds one child.
    EXPECT_EQ(ran.load(), 1200);
    pool.stop();
    EXPECT_EQ(pool.getPendingTasks(), 0);
}

// A stopped pool keeps what is dispatched meanwhile; started again, its workers run that and wait for
// more instead of ending once idle.
TEST(AsyncPoolThreads, AStoppedPoolStartsAgain) {
    AsyncPool pool(2);
    pool.start(false);
    std::atomic<int> ran{0};
    auto count = [&] { ran.fetch_add(1); };
    pool.dispatchTaskPriv(std::make_unique<GenericAsyncTask>(count, 0.0f, PriorityClass::Background));
    pool.awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    pool.stop();
    for (int i = 0; i < 4; ++i)
        pool.dispatchTaskPriv(std::make_unique<GenericAsyncTask>(count, 0.5f, PriorityClass::Secondary));
    // With the workers stopped the jobs are accepted and counted but not run, so the counter stays
    // at the one from before.
    EXPECT_EQ(pool.getPendingTasks(), 4);
    EXPECT_EQ(ran.load(), 1);

    pool.start(false);
    pool.awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    EXPECT_EQ(ran.load(), 5);
    // Dispatched to each worker once both are idle.
    std::promise<void> first, second;
    // Five jobs came before, so this one goes to worker 1 and the next to worker 0. Both workers
    // have to be still waiting for work for both promises to be set.
    pool.dispatchTaskPriv(
        std::make_unique<GenericAsyncTask>([&] { first.set_value(); }, 0.0f, PriorityClass::Background));
    pool.dispatchTaskPriv(
        std::make_unique<GenericAsyncTask>([&] { second.set_value(); }, 0.0f, PriorityClass::Background));
    // The time limit turns a worker that has ended into a failed check here, where a plain get()
    // would block for good.
    EXPECT_EQ(first.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(second.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    pool.stop();
    EXPECT_EQ(pool.getPendingTasks(), 0);
}

TEST(AsyncPool, ThreadCountFromSettingOrHardware) {
    // A setting is bounded by the CPU count, and 0 means the count is unknown, so 5 stays 5.
    // Without a setting one CPU is left free, 8 giving 7, but at least one worker remains, so 1
    // gives 1. With neither known the result is 2.
    struct Case {
        std::optional<int> setting;
        unsigned hardware;
        int expected;
    };
    // A setting above the usable CPUs is bounded by them.
    const Case cases[] = {{3, 8, 3},  {8, 8, 8},     {9, 8, 8},           {2000, 6, 6},           {2000, 1, 1},
                          {1, 0, 1},  {5, 0, 5},     {std::nullopt, 8, 7}, {std::nullopt, 2, 1},   {std::nullopt, 1, 1},
                          {std::nullopt, 0, 2}};
    for (const Case& c : cases) EXPECT_EQ(async::chooseAsyncThreadCount(c.setting, c.hardware), c.expected);
}
