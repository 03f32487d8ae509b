// Item stacks and stores on their hot paths: a million encode + decode round
// trips of a plain stack and of a 50-slot store, the heap allocations of
// copying a stack of a stateless kind (goal: none), and inserting stacks into
// a 50-slot store. Each figure is the median of 7 runs, with its spread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "items/ItemRegistry.h"
#include "items/ItemStore.h"
#include "items/StatelessItem.h"

// Counts operator new, for the allocations per copy.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> allocations{0};
}

void* operator new(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

class PlainItem : public StatelessItem {
public:
    using StatelessItem::StatelessItem;
    void draw(GraphicsContext&, int, int, const ItemStack&) const override {}
    void draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const override {}
    void drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const override {}
};

const char* const kindNames[] = {"main:stick",  "main:ironIngot", "main:copperIngot", "main:coal",
                                 "main:planks", "main:cobble",    "main:sand",        "main:glass"};

void registerKinds() {
    static bool done = [] {
        for (const char* name : kindNames)
            itemRegistry.registerItem<PlainItem>(name, name);
        return true;
    }();
    (void)done;
}

// 50 slots: 40 stacks of the eight kinds with assorted counts, 10 empty.
ItemStore makeStore() {
    ItemStore store(50, ItemStore::Rules::any);
    for (int slot = 0; slot < 40; ++slot)
        store.setStackInSlot(slot, ItemStack(kindNames[slot % 8], 1 + slot * 37 % 200));
    return store;
}

constexpr int64_t roundTrips = 1000000;

void BM_StackRoundTrip(benchmark::State& state) {
    registerKinds();
    const ItemStack stack("main:ironIngot", 64);
    ItemStack target;
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        bytes.clear();
        SerialCodec<ItemStack>::encode(bytes, stack);
        size_t used = SerialCodec<ItemStack>::decode(bytes.data(), bytes.size(), target);
        benchmark::DoNotOptimize(used);
    }
    if (!(target == stack))
        state.SkipWithError("the stack did not read back");
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_StoreRoundTrip(benchmark::State& state) {
    registerKinds();
    const ItemStore store = makeStore();
    ItemStore target(50, ItemStore::Rules::any);
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        bytes.clear();
        SerialCodec<ItemStore>::encode(bytes, store);
        size_t used = SerialCodec<ItemStore>::decode(bytes.data(), bytes.size(), target);
        benchmark::DoNotOptimize(used);
    }
    if (!(target == store))
        state.SkipWithError("the store did not read back");
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_StatelessStackCopy(benchmark::State& state) {
    registerKinds();
    const ItemStack source("main:coal", 12);
    ItemStack assigned;
    uint64_t before = allocations.load();
    for (auto _ : state) {
        ItemStack copy(source);
        assigned = copy;
        benchmark::DoNotOptimize(&copy);
        benchmark::DoNotOptimize(&assigned);
    }
    uint64_t made = allocations.load() - before;
    state.counters["allocs/copy"] = static_cast<double>(made) / (2.0 * static_cast<double>(state.iterations()));
}

// A copy of the filled store: the part of the insert figure that is not
// inserting.
void BM_StoreCopy(benchmark::State& state) {
    registerKinds();
    const ItemStore store = makeStore();
    for (auto _ : state) {
        ItemStore copy(store);
        benchmark::DoNotOptimize(&copy);
    }
}

// Twenty stacks into a copy of the filled store: merges into partly full
// slots, overflows into empty ones, and a kind with no slot of its own.
void BM_StoreInsert(benchmark::State& state) {
    registerKinds();
    const ItemStore store = makeStore();
    itemRegistry.registerItem<PlainItem>("main:clay", "Clay");
    int inserted = 0;
    for (auto _ : state) {
        ItemStore copy(store);
        for (int k = 0; k < 20; ++k) {
            ItemStack stack(k == 19 ? "main:clay" : kindNames[k % 8], 16 + k * 11);
            copy.insertStack(stack);
            inserted += stack.isEmpty();
        }
        benchmark::DoNotOptimize(&copy);
    }
    state.SetItemsProcessed(state.iterations() * 20);
    state.counters["fitted"] = static_cast<double>(inserted) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_StackRoundTrip)->Iterations(roundTrips)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_StoreRoundTrip)->Iterations(roundTrips)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_StatelessStackCopy)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_StoreCopy)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_StoreInsert)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
