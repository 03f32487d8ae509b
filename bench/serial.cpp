// The codec on its two hot shapes - a 4096-entry vector of u32 and a list of
// 1,000 short strings - each beside a memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "serial/SerialContainers.h"

namespace {

std::vector<uint32_t> makeNumbers() {
    std::vector<uint32_t> numbers(4096);
    for (size_t k = 0; k < numbers.size(); ++k)
        numbers[k] = static_cast<uint32_t>(k * 2654435761u);
    return numbers;
}

std::vector<std::string> makeStrings() {
    std::vector<std::string> strings;
    for (int k = 0; k < 1000; ++k)
        strings.push_back("main:item" + std::to_string(k * 7919 % 100000));
    return strings;
}

// Copies the encoded bytes into a buffer of the same size: the floor for both
// directions.
void memcpyOf(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

template<typename T>
void encodeOf(benchmark::State& state, const T& value) {
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        SerialCodec<T>::encode(out, value);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

// Decodes into the same destination each time, as a loader that reuses its
// buffers does.
template<typename T>
void decodeOf(benchmark::State& state, const T& value) {
    std::vector<uint8_t> bytes = serialize(value);
    T target;
    for (auto _ : state) {
        size_t used = SerialCodec<T>::decode(bytes.data(), bytes.size(), target);
        benchmark::DoNotOptimize(used);
        benchmark::ClobberMemory();
    }
    if (target != value)
        state.SkipWithError("decoded value differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Decodes into a new destination each time, allocation included.
template<typename T>
void decodeFreshOf(benchmark::State& state, const T& value) {
    std::vector<uint8_t> bytes = serialize(value);
    for (auto _ : state) {
        T target;
        size_t used = SerialCodec<T>::decode(bytes.data(), bytes.size(), target);
        benchmark::DoNotOptimize(used);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_U32Vector_Memcpy(benchmark::State& state) {
    memcpyOf(state, serialize(makeNumbers()));
}
void BM_U32Vector_Encode(benchmark::State& state) {
    encodeOf(state, makeNumbers());
}
void BM_U32Vector_Decode(benchmark::State& state) {
    decodeOf(state, makeNumbers());
}
void BM_U32Vector_DecodeFresh(benchmark::State& state) {
    decodeFreshOf(state, makeNumbers());
}
void BM_Strings_Memcpy(benchmark::State& state) {
    memcpyOf(state, serialize(makeStrings()));
}
void BM_Strings_Encode(benchmark::State& state) {
    encodeOf(state, makeStrings());
}
void BM_Strings_Decode(benchmark::State& state) {
    decodeOf(state, makeStrings());
}
void BM_Strings_DecodeFresh(benchmark::State& state) {
    decodeFreshOf(state, makeStrings());
}

BENCHMARK(BM_U32Vector_Memcpy);
BENCHMARK(BM_U32Vector_Encode);
BENCHMARK(BM_U32Vector_Decode);
BENCHMARK(BM_U32Vector_DecodeFresh);
BENCHMARK(BM_Strings_Memcpy);
BENCHMARK(BM_Strings_Encode);
BENCHMARK(BM_Strings_Decode);
BENCHMARK(BM_Strings_DecodeFresh);

} // namespace

BENCHMARK_MAIN();
