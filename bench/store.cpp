// The world store beside SQLite doing the same work with the same durability
// (WAL, synchronous FULL) and the same level-9 zlib compression of every
// payload: (a) one commit of 1,000 new 8 KiB chunk-like entries, (b) 20
// commits each replacing 100 of them, (c) 10,000 random reads by name, (d) the
// size on disk after (b). Each run uses fresh files; the median of three runs
// is reported. The last line gives each figure as ours divided by SQLite's.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/Compression.h"
#include "storage/AtomicDataStore.h"

namespace {

constexpr int entryCount = 1000;
constexpr int rewriteCommits = 20;
constexpr int rewriteSize = 100;
constexpr int readCount = 10000;
constexpr int runs = 3;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

struct Figures {
    double commit = 0, rewrite = 0, read = 0, size = 0;
    double logSize = 0; // SQLite's write-ahead log, part of `size`
};

// The replacements of (b) and the reads of (c), the same for both sides.
struct Work {
    std::vector<std::vector<int>> rewrites;
    std::vector<int> reads;
    Work() {
        std::mt19937 random(42);
        for (int c = 0; c < rewriteCommits; ++c) {
            std::vector<int> all(entryCount);
            for (int i = 0; i < entryCount; ++i) all[i] = i;
            std::shuffle(all.begin(), all.end(), random);
            rewrites.emplace_back(all.begin(), all.begin() + rewriteSize);
        }
        for (int r = 0; r < readCount; ++r) reads.push_back(static_cast<int>(random() % entryCount));
    }
};

Figures runStore(const std::filesystem::path& dir, const Work& work) {
    Figures f;
    std::string path = (dir / "world.kelmorvane").string();
    AtomicDataStore store;
    if (!store.create(path)) {
        std::fprintf(stderr, "create failed: %s\n", store.getError().c_str());
        std::exit(1);
    }
    std::map<std::string, std::vector<uint8_t>> files;
    for (int i = 0; i < entryCount; ++i) files[nameOf(i)] = chunkBytes(i, 0);
    auto start = Clock::now();
    store.update(files, 1);
    f.commit = secondsSince(start);

    std::vector<std::map<std::string, std::vector<uint8_t>>> batches(rewriteCommits);
    for (int c = 0; c < rewriteCommits; ++c)
        for (int i : work.rewrites[c]) batches[c][nameOf(i)] = chunkBytes(i, c + 1);
    start = Clock::now();
    for (int c = 0; c < rewriteCommits; ++c) store.update(batches[c], c + 2);
    f.rewrite = secondsSince(start);

    std::vector<uint8_t> bytes;
    size_t total = 0;
    start = Clock::now();
    for (int i : work.reads) {
        store.read(nameOf(i), bytes);
        total += bytes.size();
    }
    f.read = secondsSince(start);
    if (total != size_t(readCount) * 8192) std::fprintf(stderr, "store: wrong read size\n");
    f.size = static_cast<double>(std::filesystem::file_size(path));
    return f;
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

Figures runSqlite(const std::filesystem::path& dir, const Work& work) {
    Figures f;
    std::string path = (dir / "world.sqlite").string();
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, "CREATE TABLE files(name TEXT PRIMARY KEY, data BLOB NOT NULL)");
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* get = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO files(name, data) VALUES(?, ?)", -1, &put, nullptr), db,
          "prepare");
    check(sqlite3_prepare_v2(db, "SELECT data FROM files WHERE name = ?", -1, &get, nullptr), db, "prepare");
    std::vector<uint8_t> packed;
    auto store = [&](const std::string& name, const std::vector<uint8_t>& contents) {
        compressBytes(contents, packed, 9);
        sqlite3_bind_text(put, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(put, 2, packed.data(), static_cast<int>(packed.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(put), db, "insert");
        sqlite3_reset(put);
    };

    std::vector<std::vector<uint8_t>> first;
    for (int i = 0; i < entryCount; ++i) first.push_back(chunkBytes(i, 0));
    auto start = Clock::now();
    exec(db, "BEGIN");
    for (int i = 0; i < entryCount; ++i) store(nameOf(i), first[i]);
    exec(db, "COMMIT");
    f.commit = secondsSince(start);

    std::vector<std::vector<std::pair<std::string, std::vector<uint8_t>>>> batches(rewriteCommits);
    for (int c = 0; c < rewriteCommits; ++c) {
        std::map<std::string, std::vector<uint8_t>> sorted;
        for (int i : work.rewrites[c]) sorted[nameOf(i)] = chunkBytes(i, c + 1);
        batches[c].assign(sorted.begin(), sorted.end());
    }
    start = Clock::now();
    for (int c = 0; c < rewriteCommits; ++c) {
        exec(db, "BEGIN");
        for (auto& [name, contents] : batches[c]) store(name, contents);
        exec(db, "COMMIT");
    }
    f.rewrite = secondsSince(start);

    std::vector<uint8_t> bytes;
    size_t total = 0;
    start = Clock::now();
    for (int i : work.reads) {
        std::string name = nameOf(i);
        sqlite3_bind_text(get, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(get) == SQLITE_ROW) {
            auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(get, 0));
            size_t size = static_cast<size_t>(sqlite3_column_bytes(get, 0));
            if (uncompressBytes({data, size}, bytes, 1 << 20)) total += bytes.size();
        }
        sqlite3_reset(get);
    }
    f.read = secondsSince(start);
    if (total != size_t(readCount) * 8192) std::fprintf(stderr, "sqlite: wrong read size\n");

    // The database and its write-ahead log, as they stand on disk.
    f.size = static_cast<double>(std::filesystem::file_size(path));
    std::error_code ec;
    auto walSize = std::filesystem::file_size(path + "-wal", ec);
    if (!ec) f.logSize = static_cast<double>(walSize);
    f.size += f.logSize;
    sqlite3_finalize(put);
    sqlite3_finalize(get);
    sqlite3_close(db);
    return f;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    Work work;
    std::vector<Figures> ours, theirs;
    auto base = std::filesystem::temp_directory_path() / ("kelmorvane-bench-store-" + std::to_string(::getpid()));
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        // Alternate the order so neither side always runs on a warmer cache.
        if (run % 2 == 0) {
            ours.push_back(runStore(base, work));
            theirs.push_back(runSqlite(base, work));
        } else {
            theirs.push_back(runSqlite(base, work));
            ours.push_back(runStore(base, work));
        }
    }
    std::filesystem::remove_all(base);

    auto pick = [](const std::vector<Figures>& all, double Figures::*field) {
        std::vector<double> values;
        for (auto& f : all) values.push_back(f.*field);
        return median(values);
    };
    Figures a{pick(ours, &Figures::commit), pick(ours, &Figures::rewrite), pick(ours, &Figures::read),
              pick(ours, &Figures::size)};
    Figures b{pick(theirs, &Figures::commit), pick(theirs, &Figures::rewrite), pick(theirs, &Figures::read),
              pick(theirs, &Figures::size)};
    std::printf("%-44s %12s %12s\n", "median of 3 runs", "store", "sqlite");
    std::printf("%-44s %10.1f ms %10.1f ms\n", "(a) commit of 1000 new 8 KiB entries", a.commit * 1e3, b.commit * 1e3);
    std::printf("%-44s %10.1f ms %10.1f ms\n", "(b) 20 commits replacing 100 entries each", a.rewrite * 1e3,
                b.rewrite * 1e3);
    std::printf("%-44s %10.1f ms %10.1f ms\n", "(c) 10000 random reads", a.read * 1e3, b.read * 1e3);
    std::printf("%-44s %10.0f KiB %9.0f KiB (log %.0f KiB)\n", "(d) size after (b)", a.size / 1024, b.size / 1024,
                pick(theirs, &Figures::logSize) / 1024);
    std::printf("ratios: commit=%.2f rewrite=%.2f read=%.2f size=%.2f\n", a.commit / b.commit, a.rewrite / b.rewrite,
                a.read / b.read, a.size / b.size);
    return 0;
}
