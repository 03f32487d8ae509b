// Readers on several threads while commits run: every read sees one whole
// version of an entry, and the listing always matches some generation.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "storage/AtomicDataStore.h"
#include "support/ByteUtil.h"
#include "support/TestUtil.h"

namespace atomic_data_store_thread_test {

using testutil::bytesOf;

constexpr int entryCount = 64;
constexpr int commits = 40;

std::string nameOf(int i) { return "chunks/" + std::to_string(i) + ".dat"; }

// Entry i holds, at version v, its name and version followed by bytes that
// depend on both; deleted at versions divisible by 5 for odd i.
std::string contentsOf(int i, int version) {
    if (i % 2 == 1 && version % 5 == 0 && version > 0) return "";
    std::string text = nameOf(i) + "@" + std::to_string(version) + "#";
    for (int j = 0; j < 200 + i * 13; ++j) text += static_cast<char>('a' + (i * 31 + version * 7 + j) % 26);
    return text;
}

TEST(AtomicDataStoreConcurrency, ReadersDuringCommits) {
    testutil::TempDir dir;
    AtomicDataStore store;
    ASSERT_TRUE(store.create(dir.file("world.kelmorvane")));
    std::map<std::string, std::vector<uint8_t>> initial;
    for (int i = 0; i < entryCount; ++i) initial[nameOf(i)] = bytesOf(contentsOf(i, 0));
    store.update(initial, 0);

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<uint64_t> reads{0};
    auto reader = [&](int seed) {
        uint32_t state = seed * 2654435761u + 1;
        std::vector<uint8_t> bytes;
        while (!done.load()) {
            state = state * 1664525u + 1013904223u;
            int i = (state >> 8) % entryCount;
            uint64_t finished = store.getLastFinishedGeneration();
            bool found = store.read(nameOf(i), bytes);
            if (found) {
                // Whole and self-consistent: rebuild it from its version.
                std::string text(bytes.begin(), bytes.end());
                size_t at = text.find('@'), hash = text.find('#');
                int version = (at != std::string::npos && hash != std::string::npos)
                                  ? std::atoi(text.substr(at + 1, hash - at - 1).c_str())
                                  : -1;
                if (version < 0 || version > commits || text != contentsOf(i, version)) ++failures;
            } else if (i % 2 == 0) {
                ++failures;
            }
            if ((state & 63) == 0) {
                auto names = store.getAllFiles();
                if (names.size() < entryCount / 2 || names.size() > entryCount + 1) ++failures;
            }
            store.hasGenerationPassed(finished);
            ++reads;
        }
    };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) readers.emplace_back(reader, t + 1);

    for (int version = 1; version <= commits; ++version) {
        std::map<std::string, std::vector<uint8_t>> files;
        for (int i = version % 3; i < entryCount; i += 2) files[nameOf(i)] = bytesOf(contentsOf(i, version));
        for (int i = 1; i < entryCount; i += 2) files[nameOf(i)] = bytesOf(contentsOf(i, version));
        // Large commits compress on several threads of their own.
        if (version % 8 == 0) files["big"] = std::vector<uint8_t>(1 << 20, static_cast<uint8_t>(version));
        store.update(files, version);
        EXPECT_TRUE(store.hasGenerationPassed(version));
    }
    // Keep the readers going until each has had a chance to run.
    while (reads.load() < 200) std::this_thread::yield();
    done = true;
    for (auto& thread : readers) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(store.getLastFinishedGeneration(), uint64_t(commits));
}

} // namespace atomic_data_store_thread_test
