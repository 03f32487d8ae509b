// The world store beside SQLite doing the same work with the same durability
// (WAL, synchronous FULL) and the same level-9 compression of every payload
// (compressBytes), spread over the same number of threads (SQLite's payloads are
// compressed on them before its transaction begins): (a) one commit of 1,000
// new 8 KiB chunk-like entries, (b) 20 commits each replacing 100 of them,
// (c) 10,000 random reads by name, (d) the size on disk after (b), SQLite's
// log checkpointed first. Once with one compression thread per side, once
// with every hardware thread per side. Then the store alone: the longest of
// 20 commits while four threads read without pause, beside the longest of
// the same commits with no readers.
//
// Each run uses fresh files; the two sides alternate which goes first. Every
// figure is the median of the runs, with the lowest and highest beside it,
// in wall time and in the process's CPU time. The last line gives each
// figure as ours divided by SQLite's, and the stall as the commit under
// readers divided by the commit alone.
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Compression.h"
#include "core/ParallelRunner.h"
#include "platform/CpuCount.h"
#include "storage/AtomicDataStore.h"

namespace {

constexpr int entryCount = 1000;
constexpr int rewriteCommits = 20;
constexpr int rewriteSize = 100;
constexpr int readCount = 10000;
constexpr int readerThreads = 4;
constexpr int runs = 5;

using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::vector<uint8_t>>;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and CPU time of one phase.
struct Time {
    double wall = 0, cpu = 0;
};

class Stopwatch {
public:
    Stopwatch() : wall(Clock::now()), cpu(processCpuSeconds()) {}
    Time elapsed() const {
        return {std::chrono::duration<double>(Clock::now() - wall).count(), processCpuSeconds() - cpu};
    }

private:
    Clock::time_point wall;
    double cpu;
};

std::string nameOf(int i) { return "chunks/" + std::to_string(i % 40) + "," + std::to_string(i / 40) + ",0.dat"; }

// 16x16x16 cells of a 16-bit block id: terrain under a rolling surface with
// scattered ores and a few varied blocks, the shape of a saved chunk.
std::vector<uint8_t> chunkBytes(int i, int version) {
    std::mt19937 random(i * 7919 + version * 104729);
    std::vector<uint8_t> bytes(8192);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y) {
            int height = 6 + (x * 3 + y * 5 + i + version) % 5 + static_cast<int>(random() % 2);
            for (int z = 0; z < 16; ++z) {
                uint16_t id = 0;
                if (z < height - 3)
                    id = random() % 30 == 0 ? 20 + random() % 6 : 1;
                else if (z < height)
                    id = 2;
                else if (z == height)
                    id = random() % 8 == 0 ? 40 + random() % 4 : 3;
                int cell = (x * 16 + y) * 16 + z;
                bytes[2 * cell] = id & 0xFF;
                bytes[2 * cell + 1] = id >> 8;
            }
        }
    return bytes;
}

// The contents of every phase, made before any clock runs and shared by both
// sides.
struct Work {
    Files initial;
    std::vector<Files> rewrites;      // (b)
    std::vector<Files> stallRewrites; // commits of the stall figure
    std::vector<int> reads;
    Work() {
        for (int i = 0; i < entryCount; ++i) initial[nameOf(i)] = chunkBytes(i, 0);
        std::mt19937 random(42);
        auto makeCommits = [&](int firstVersion) {
            std::vector<Files> commits(rewriteCommits);
            for (int c = 0; c < rewriteCommits; ++c) {
                std::vector<int> all(entryCount);
                for (int i = 0; i < entryCount; ++i) all[i] = i;
                std::shuffle(all.begin(), all.end(), random);
                for (int k = 0; k < rewriteSize; ++k) commits[c][nameOf(all[k])] = chunkBytes(all[k], firstVersion + c);
            }
            return commits;
        };
        rewrites = makeCommits(1);
        stallRewrites = makeCommits(1 + rewriteCommits);
        for (int r = 0; r < readCount; ++r) reads.push_back(static_cast<int>(random() % entryCount));
    }
};

struct Figures {
    Time commit, rewrite, read;
    double size = 0;
};

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::exit(1);
}

Figures runStore(const std::filesystem::path& dir, const Work& work, unsigned threads) {
    Figures f;
    std::string path = (dir / "world.kelmorvane").string();
    AtomicDataStore store;
    if (!store.create(path)) fail("create", store.getError());
    store.setCompressionThreads(threads);
    Stopwatch watch;
    store.update(work.initial, 1);
    f.commit = watch.elapsed();

    watch = Stopwatch();
    for (int c = 0; c < rewriteCommits; ++c) store.update(work.rewrites[c], c + 2);
    f.rewrite = watch.elapsed();

    std::vector<uint8_t> bytes;
    size_t total = 0;
    watch = Stopwatch();
    for (int i : work.reads) {
        store.read(nameOf(i), bytes);
        total += bytes.size();
    }
    f.read = watch.elapsed();
    if (total != size_t(readCount) * 8192) fail("store", "wrong read size");
    f.size = static_cast<double>(std::filesystem::file_size(path));
    return f;
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) fail(what, sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

// Compresses every payload of a commit on `threads` threads (the same kept
// helpers the store uses), each taking the next entry in turn, as the store
// does.
std::vector<std::vector<uint8_t>> compressAll(const std::vector<const std::vector<uint8_t>*>& inputs,
                                              unsigned threads) {
    std::vector<std::vector<uint8_t>> outputs(inputs.size());
    ParallelRunner::shared().run(inputs.size(), threads,
                                 [&](size_t i) { compressBytes(*inputs[i], outputs[i], 9); });
    return outputs;
}

Figures runSqlite(const std::filesystem::path& dir, const Work& work, unsigned threads) {
    Figures f;
    std::string path = (dir / "world.sqlite").string();
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, "CREATE TABLE files(name TEXT PRIMARY KEY, data BLOB NOT NULL) WITHOUT ROWID");
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* get = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO files(name, data) VALUES(?, ?)", -1, &put, nullptr), db,
          "prepare");
    check(sqlite3_prepare_v2(db, "SELECT data FROM files WHERE name = ?", -1, &get, nullptr), db, "prepare");
    // One transaction for one commit: payloads compressed first, then
    // inserted in name order.
    auto commit = [&](const Files& files) {
        std::vector<const std::vector<uint8_t>*> inputs;
        for (auto& entry : files) inputs.push_back(&entry.second);
        std::vector<std::vector<uint8_t>> packed = compressAll(inputs, threads);
        exec(db, "BEGIN");
        size_t i = 0;
        for (auto& entry : files) {
            const std::vector<uint8_t>& data = packed[i++];
            sqlite3_bind_text(put, 1, entry.first.data(), static_cast<int>(entry.first.size()), SQLITE_STATIC);
            sqlite3_bind_blob(put, 2, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
            check(sqlite3_step(put), db, "insert");
            sqlite3_reset(put);
        }
        exec(db, "COMMIT");
    };

    Stopwatch watch;
    commit(work.initial);
    f.commit = watch.elapsed();

    watch = Stopwatch();
    for (int c = 0; c < rewriteCommits; ++c) commit(work.rewrites[c]);
    f.rewrite = watch.elapsed();
    // Everything into the database file, the log emptied: its steady state.
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");

    std::vector<uint8_t> bytes;
    size_t total = 0;
    watch = Stopwatch();
    for (int i : work.reads) {
        std::string name = nameOf(i);
        sqlite3_bind_text(get, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        if (sqlite3_step(get) == SQLITE_ROW) {
            auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(get, 0));
            size_t size = static_cast<size_t>(sqlite3_column_bytes(get, 0));
            if (uncompressBytes({data, size}, bytes, AtomicDataStore::maxInflatedSize(static_cast<uint32_t>(size))))
                total += bytes.size();
        }
        sqlite3_reset(get);
    }
    f.read = watch.elapsed();
    if (total != size_t(readCount) * 8192) fail("sqlite", "wrong read size");

    f.size = static_cast<double>(std::filesystem::file_size(path));
    std::error_code ec;
    auto walSize = std::filesystem::file_size(path + "-wal", ec);
    if (!ec) f.size += static_cast<double>(walSize);
    sqlite3_finalize(put);
    sqlite3_finalize(get);
    sqlite3_close(db);
    return f;
}

// The store's commits alone and beside readers: the longest of each, and
// their medians.
struct Stall {
    double aloneLongest = 0, aloneMedian = 0, readersLongest = 0, readersMedian = 0;
    double reads = 0; // reads done by the readers during their commits
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Stall runStall(const std::filesystem::path& dir, const Work& work, unsigned threads) {
    Stall s;
    auto timeCommits = [&](AtomicDataStore& store, uint64_t firstGeneration) {
        std::vector<double> times;
        for (int c = 0; c < rewriteCommits; ++c) {
            auto start = Clock::now();
            store.update(work.stallRewrites[c], firstGeneration + c);
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        return times;
    };
    auto fresh = [&](AtomicDataStore& store, const char* name) {
        if (!store.create((dir / name).string())) fail("create", store.getError());
        store.setCompressionThreads(threads);
        store.update(work.initial, 1);
        for (int c = 0; c < rewriteCommits; ++c) store.update(work.rewrites[c], c + 2);
    };
    {
        AtomicDataStore store;
        fresh(store, "alone.kelmorvane");
        auto times = timeCommits(store, 100);
        s.aloneLongest = *std::max_element(times.begin(), times.end());
        s.aloneMedian = median(times);
    }
    AtomicDataStore store;
    fresh(store, "readers.kelmorvane");
    std::atomic<bool> done{false};
    std::atomic<uint64_t> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < readerThreads; ++t)
        readers.emplace_back([&, t] {
            std::vector<uint8_t> bytes;
            for (size_t r = t; !done.load(std::memory_order_relaxed); r += 7) {
                store.read(nameOf(work.reads[r % work.reads.size()]), bytes);
                reads.fetch_add(1, std::memory_order_relaxed);
            }
        });
    // Readers under way before the first commit.
    while (reads.load() < 100) std::this_thread::yield();
    uint64_t before = reads.load();
    auto times = timeCommits(store, 100);
    s.reads = static_cast<double>(reads.load() - before);
    done = true;
    for (auto& reader : readers) reader.join();
    s.readersLongest = *std::max_element(times.begin(), times.end());
    s.readersMedian = median(times);
    return s;
}

// Median, lowest and highest of one figure over the runs.
struct Spread {
    double median, low, high;
};

template <typename T, typename Get>
Spread spreadOf(const std::vector<T>& all, Get get) {
    std::vector<double> values;
    for (const T& item : all) values.push_back(get(item));
    return {median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

std::string ms(const Spread& s) {
    char text[64];
    std::snprintf(text, sizeof text, "%8.1f [%7.1f-%7.1f]", s.median * 1e3, s.low * 1e3, s.high * 1e3);
    return text;
}

struct Comparison {
    double commit, rewrite, read, size;
};

Comparison compare(const Work& work, const std::filesystem::path& base, unsigned threads, const char* title) {
    std::vector<Figures> ours, theirs;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        // Alternate the order so neither side always runs on a warmer cache.
        if (run % 2 == 0) {
            ours.push_back(runStore(base, work, threads));
            theirs.push_back(runSqlite(base, work, threads));
        } else {
            theirs.push_back(runSqlite(base, work, threads));
            ours.push_back(runStore(base, work, threads));
        }
    }
    std::printf("\n%s (%u compression thread%s per side), median [lowest-highest] of %d runs, ms\n", title, threads,
                threads == 1 ? "" : "s", runs);
    std::printf("%-38s %-28s %-28s\n", "", "store", "sqlite");
    Comparison ratio{};
    struct Row {
        const char* label;
        Time Figures::*field;
        double* ratio;
    } rows[] = {{"(a) commit of 1000 new 8 KiB entries", &Figures::commit, &ratio.commit},
                {"(b) 20 commits replacing 100 each", &Figures::rewrite, &ratio.rewrite},
                {"(c) 10000 random reads", &Figures::read, &ratio.read}};
    for (const Row& row : rows) {
        Spread a = spreadOf(ours, [&](const Figures& f) { return (f.*row.field).wall; });
        Spread b = spreadOf(theirs, [&](const Figures& f) { return (f.*row.field).wall; });
        Spread ac = spreadOf(ours, [&](const Figures& f) { return (f.*row.field).cpu; });
        Spread bc = spreadOf(theirs, [&](const Figures& f) { return (f.*row.field).cpu; });
        std::printf("%-38s %s %s\n", row.label, ms(a).c_str(), ms(b).c_str());
        std::printf("%-38s %s %s\n", "    CPU time", ms(ac).c_str(), ms(bc).c_str());
        *row.ratio = a.median / b.median;
    }
    Spread a = spreadOf(ours, [](const Figures& f) { return f.size; });
    Spread b = spreadOf(theirs, [](const Figures& f) { return f.size; });
    std::printf("%-38s %8.0f KiB %17s %8.0f KiB\n", "(d) size after (b)", a.median / 1024, "", b.median / 1024);
    ratio.size = a.median / b.median;
    return ratio;
}

} // namespace

int main() {
    Work work;
    auto base = std::filesystem::temp_directory_path() / ("kelmorvane-bench-store-" + std::to_string(::getpid()));
    unsigned all = std::max(1u, platform::usableCpuCount());
    std::printf("world store beside SQLite; %u usable CPUs; load average at start: ", all);
    double load[3];
    if (getloadavg(load, 3) == 3)
        std::printf("%.2f %.2f %.2f\n", load[0], load[1], load[2]);
    else
        std::printf("unknown\n");

    Comparison one = compare(work, base, 1, "One thread");
    Comparison many = compare(work, base, all, "All threads");

    std::vector<Stall> stalls;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        stalls.push_back(runStall(base, work, all));
    }
    std::filesystem::remove_all(base);
    std::printf("\nStore commits of 100 entries, %d per run, %u compression threads, median [lowest-highest] of %d "
                "runs, ms\n",
                rewriteCommits, all, runs);
    std::printf("%-38s %s\n", "longest commit alone", ms(spreadOf(stalls, [](const Stall& s) {
                                                          return s.aloneLongest;
                                                      })).c_str());
    std::printf("%-38s %s\n", "    median commit alone",
                ms(spreadOf(stalls, [](const Stall& s) { return s.aloneMedian; })).c_str());
    std::printf("%-38s %s\n", "longest commit beside 4 readers",
                ms(spreadOf(stalls, [](const Stall& s) { return s.readersLongest; })).c_str());
    std::printf("%-38s %s\n", "    median commit beside 4 readers",
                ms(spreadOf(stalls, [](const Stall& s) { return s.readersMedian; })).c_str());
    std::printf("%-38s %8.0f\n", "reads during those commits",
                spreadOf(stalls, [](const Stall& s) { return s.reads; }).median);
    double stall = spreadOf(stalls, [](const Stall& s) { return s.readersLongest / s.aloneLongest; }).median;

    if (getloadavg(load, 3) == 3) std::printf("\nload average at end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("ratios: commit=%.2f rewrite=%.2f read=%.2f size=%.2f commit1=%.2f rewrite1=%.2f stall=%.2f\n",
                many.commit, many.rewrite, many.read, many.size, one.commit, one.rewrite, stall);
    return 0;
}
