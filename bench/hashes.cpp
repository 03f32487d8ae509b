// Throughput of the hashes the world store uses, and the cost of one password hash.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/MurmurHash3.h"
#include "core/PasswordHash.h"
#include "core/SHA256.h"

namespace {

std::vector<uint8_t> sampleBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    // Byte i is (i * 131 + 7) mod 256, so the input starts 7, 138, 13; as 131 is odd, all 256
    // values occur before the pattern repeats.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    return bytes;
}

void BM_SHA256(benchmark::State& state) {
    std::vector<uint8_t> bytes = sampleBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // A new hasher for each pass keeps one input's state out of the next digest; its
        // construction is timed too.
        SHA256 sha;
        sha.feed(bytes.data(), bytes.size());
        SHA256::Digest digest;
        sha.digest(digest);
        benchmark::DoNotOptimize(digest);
    }
    // Iterations times input size lets the library report bytes per second: 10 passes over 40
    // bytes count as 400.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// 40 bytes: one index slot of the world store.
BENCHMARK(BM_SHA256)->Arg(40)->Arg(4096)->Arg(1 << 20);

void BM_MurmurHash3(benchmark::State& state) {
    std::vector<uint8_t> bytes = sampleBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        MurmurHash3 hash;
        hash.feed(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(hash.digest());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// 24 bytes: a typical entry name.
BENCHMARK(BM_MurmurHash3)->Arg(24)->Arg(4096)->Arg(1 << 20);

void BM_PasswordHash(benchmark::State& state) {
    PasswordHash hash;
    for (auto _ : state) {
        // The assignment is the timed work; the object outlives the loop, so each pass overwrites
        // the last result.
        hash = "correct horse battery staple";
        benchmark::DoNotOptimize(hash.data());
    }
}
// The count is fixed at 10, so the library does not search for one itself.
BENCHMARK(BM_PasswordHash)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PasswordVerify(benchmark::State& state) {
    PasswordHash hash;
    // Set before the loop, so that only the comparisons are timed, all with the matching password.
    hash = "correct horse battery staple";
    for (auto _ : state) benchmark::DoNotOptimize(hash == "correct horse battery staple");
}
BENCHMARK(BM_PasswordVerify)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
