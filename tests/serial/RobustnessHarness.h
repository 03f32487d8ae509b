#pragma once
// Robustness harness: feeds a decoder random, mutated and truncated inputs.
// Each input lies in a heap block of exactly its size, so AddressSanitizer
// catches any read outside it; the bytes allocated during each decode (and
// during the first use of a value where that can cost more, see FirstUse) are
// counted through the sanitizer's allocation hooks and must stay in proportion
// to the input; every success must re-encode to the bytes it consumed (for
// forms that read more than one spelling of a value - bool, maps, sets - the
// re-encoding must be a fixed point instead).
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <random>
#include <sstream>

#include "core/DenseArray.h"
#include "core/UniqueID.h"
#include "net/UserDB.h"
#include "serial/TestRecords.h"
#include "storage/WorldIndex.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SERIAL_COUNT_ALLOCATIONS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#else
#define SERIAL_COUNT_ALLOCATIONS 0
#endif

namespace robustness {

using Bytes = std::vector<uint8_t>;
using namespace testrec;

// Allocation accounting ---------------------------------------------------------

inline std::atomic<bool> counting{false};
inline std::atomic<size_t> allocatedBytes{0};

#if SERIAL_COUNT_ALLOCATIONS
inline void onMalloc(const volatile void*, size_t size) {
    if (counting.load(std::memory_order_relaxed))
        allocatedBytes.fetch_add(size, std::memory_order_relaxed);
}
inline void onFree(const volatile void*) {}
inline const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
#else
inline const bool hooksInstalled = false;
#endif

// What an input of n bytes may cost: a few containers' worth of element slots
// and nodes per byte, plus the first bucket array of a hash container.
inline size_t allowedAllocation(size_t inputSize) {
    return 128 * inputSize + 1024;
}

// Random values -----------------------------------------------------------------

struct Rng {
    std::mt19937_64 engine;
    uint64_t next() { return engine(); }
    size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
    bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }
};

template<typename T>
struct Gen;

template<typename T>
void fill(Rng& rng, T& value) {
    Gen<T>::fill(rng, value);
}

template<serial_detail::Integer T>
struct Gen<T> {
    static void fill(Rng& rng, T& value) {
        // Small values half the time, so that counts and indices look real.
        value = static_cast<T>(rng.chance(50) ? rng.below(5) : rng.next());
    }
};
template<>
struct Gen<bool> {
    static void fill(Rng& rng, bool& value) { value = rng.chance(50); }
};
template<>
struct Gen<float> {
    static void fill(Rng& rng, float& value) { value = std::bit_cast<float>(static_cast<uint32_t>(rng.next())); }
};
template<>
struct Gen<double> {
    static void fill(Rng& rng, double& value) { value = std::bit_cast<double>(rng.next()); }
};
template<>
struct Gen<std::string> {
    static void fill(Rng& rng, std::string& value) {
        value.resize(rng.below(12));
        for (char& c : value)
            c = static_cast<char>(1 + rng.below(255));
    }
};
template<typename E>
    requires std::is_enum_v<E>
struct Gen<E> {
    static void fill(Rng& rng, E& value) { value = static_cast<E>(rng.below(256)); }
};
template<typename T>
    requires(std::is_same_v<T, UniqueID> || std::is_same_v<T, SessionID> || std::is_same_v<T, UserDB::SessionID> ||
             std::is_same_v<T, Permissions>)
struct Gen<T> {
    static void fill(Rng& rng, T& value) {
        auto* bytes = reinterpret_cast<uint8_t*>(&value);
        for (size_t k = 0; k < sizeof(T); ++k)
            bytes[k] = static_cast<uint8_t>(rng.next());
    }
};
template<>
struct Gen<NestedPayload> {
    static void fill(Rng& rng, NestedPayload& value) {
        value.bytes.resize(1 + rng.below(8));
        for (uint8_t& b : value.bytes)
            b = static_cast<uint8_t>(rng.next());
    }
};
template<typename T, typename A>
struct Gen<std::vector<T, A>> {
    static void fill(Rng& rng, std::vector<T, A>& value) {
        value.resize(rng.below(sizeof(T) <= 4 ? 12 : 4));
        for (T& element : value)
            robustness::fill(rng, element);
    }
};
template<typename T, typename A>
struct Gen<std::list<T, A>> {
    static void fill(Rng& rng, std::list<T, A>& value) {
        value.resize(rng.below(4));
        for (T& element : value)
            robustness::fill(rng, element);
    }
};
template<typename Map>
struct GenMap {
    static void fill(Rng& rng, Map& value) {
        for (size_t n = rng.below(4); n > 0; --n) {
            typename Map::key_type key{};
            typename Map::mapped_type mapped{};
            robustness::fill(rng, key);
            robustness::fill(rng, mapped);
            value.insert_or_assign(std::move(key), std::move(mapped));
        }
    }
};
template<typename... A>
struct Gen<std::map<A...>> : GenMap<std::map<A...>> {};
template<typename... A>
struct Gen<std::unordered_map<A...>> : GenMap<std::unordered_map<A...>> {};
template<typename T, typename... A>
struct Gen<std::unordered_set<T, A...>> {
    static void fill(Rng& rng, std::unordered_set<T, A...>& value) {
        for (size_t n = rng.below(4); n > 0; --n) {
            T element{};
            robustness::fill(rng, element);
            value.insert(std::move(element));
        }
    }
};
template<typename T, size_t N>
struct Gen<std::array<T, N>> {
    static void fill(Rng& rng, std::array<T, N>& value) {
        for (T& element : value)
            robustness::fill(rng, element);
    }
};
template<size_t N>
struct Gen<std::bitset<N>> {
    static void fill(Rng& rng, std::bitset<N>& value) {
        for (size_t i = 0; i < N; ++i)
            value[i] = rng.chance(30);
    }
};
template<typename T>
struct Gen<std::optional<T>> {
    static void fill(Rng& rng, std::optional<T>& value) {
        if (rng.chance(40))
            value.reset();
        else
            robustness::fill(rng, value.emplace());
    }
};
template<typename T>
struct Gen<std::shared_ptr<T>> {
    static void fill(Rng& rng, std::shared_ptr<T>& value) {
        value = std::make_shared<T>();
        robustness::fill(rng, *value);
    }
};
template<glm::length_t L, typename C, glm::qualifier Q>
struct Gen<glm::vec<L, C, Q>> {
    static void fill(Rng& rng, glm::vec<L, C, Q>& value) {
        for (glm::length_t k = 0; k < L; ++k)
            robustness::fill(rng, value[k]);
    }
};
template<typename T>
struct Gen<cint<T>> {
    static void fill(Rng& rng, cint<T>& value) {
        T raw;
        robustness::fill(rng, raw);
        value = raw;
    }
};
template<>
struct Gen<fixed> {
    static void fill(Rng& rng, fixed& value) { value = fixed::fromRaw(static_cast<long long>(rng.next())); }
};
template<>
struct Gen<Side> {
    static void fill(Rng& rng, Side& value) { value = Side(static_cast<int>(rng.below(6))); }
};
template<>
struct Gen<RGBABytes> {
    static void fill(Rng& rng, RGBABytes& value) {
        uint64_t bits = rng.next();
        value = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    }
};
template<>
struct Gen<BoundingBox<cint<int>>> {
    static void fill(Rng& rng, BoundingBox<cint<int>>& box) {
        for (cint<int>* value : {&box.minX, &box.minY, &box.minZ, &box.maxX, &box.maxY, &box.maxZ})
            robustness::fill(rng, *value);
    }
};
template<>
struct Gen<DenseArray> {
    static void fill(Rng& rng, DenseArray& value) {
        unsigned width = static_cast<unsigned>(rng.below(DenseArray::maxBitsPerEntry + 1));
        value.clear(static_cast<uint8_t>(width), static_cast<uint32_t>(rng.below(20)));
        for (uint32_t i = 0; i < value.getNumEntries(); ++i)
            value.set(i, static_cast<uint32_t>(rng.next() & ((uint64_t{1} << width) - 1)));
    }
};
template<>
struct Gen<WorldIndex::Signature> {
    static void fill(Rng& rng, WorldIndex::Signature& value) {
        for (uint8_t* byte = value.magic; byte < value.magic + 5; ++byte)
            *byte = static_cast<uint8_t>(rng.next());
        value.major = static_cast<uint8_t>(rng.next());
        value.minor = static_cast<uint8_t>(rng.next());
        value.patch = static_cast<uint8_t>(rng.next());
    }
};

template<>
struct Gen<Stack> {
    static void fill(Rng& rng, Stack& value) {
        value = {};
        if (rng.chance(30))
            return;
        do
            robustness::fill(rng, value.item);
        while (value.item.empty());
        robustness::fill(rng, value.countMinusOne);
        robustness::fill(rng, value.state);
    }
};
template<>
struct Gen<Sprite> {
    static void fill(Rng& rng, Sprite& value) {
        value.x = static_cast<uint32_t>(rng.below(3));
        value.y = static_cast<uint32_t>(rng.below(3));
        value.z = static_cast<uint32_t>(rng.below(3));
        value.voxels.resize(size_t{value.x} * value.y * value.z);
        for (auto& voxel : value.voxels)
            robustness::fill(rng, voxel);
    }
};
template<serial_detail::Record R>
struct Gen<R> {
    static void fill(Rng& rng, R& value) {
        auto visit = [&rng](auto&... fields) { (robustness::fill(rng, fields), ...); };
        SerialAccess::fields(value, visit);
    }
};

// A value to decode into.
template<typename T>
struct Blank {
    static T make() { return T{}; }
};
template<>
struct Blank<Side> {
    static Side make() { return Side::West; }
};
template<glm::length_t L, typename C, glm::qualifier Q>
struct Blank<glm::vec<L, C, Q>> {
    static glm::vec<L, C, Q> make() { return glm::vec<L, C, Q>(C{}); }
};

// Whether every form reads back from one spelling only -------------------------

template<typename T>
struct Canonical : std::true_type {};
template<>
struct Canonical<bool> : std::false_type {};
template<typename... A>
struct Canonical<std::map<A...>> : std::false_type {};
template<typename... A>
struct Canonical<std::unordered_map<A...>> : std::false_type {};
template<typename... A>
struct Canonical<std::unordered_set<A...>> : std::false_type {};
template<typename T, typename A>
struct Canonical<std::vector<T, A>> : Canonical<T> {};
template<typename T, typename A>
struct Canonical<std::list<T, A>> : Canonical<T> {};
template<typename T, size_t N>
struct Canonical<std::array<T, N>> : Canonical<T> {};
template<typename T>
struct Canonical<std::optional<T>> : Canonical<T> {};
template<typename T>
struct Canonical<std::shared_ptr<T>> : Canonical<T> {};
template<typename... Ts>
constexpr bool allCanonical(serial_detail::FieldTypes<Ts...>) {
    return (Canonical<Ts>::value && ...);
}
template<serial_detail::Record R>
struct Canonical<R> : std::bool_constant<allCanonical(typename SerialCodec<R>::Fields{})> {};

// What a caller may do next with a value it read, where that can cost more
// than the decoding did, and how much beyond the input's share it may cost.
template<typename T>
struct FirstUse {
    static constexpr bool any = false;
};
template<>
struct FirstUse<DenseArray> {
    static constexpr bool any = true;
    // Width-0 entries have no bytes behind them; widening the most a form may
    // carry to 32 bits.
    static constexpr size_t allowance = 4 * size_t{DenseArray::maxDecodedZeroWidthEntries};
    // Storing the widest value re-packs every entry.
    static void apply(DenseArray& value) {
        if (value.getNumEntries() == 0)
            value.push(UINT32_MAX);
        else
            value.set(value.getNumEntries() - 1, UINT32_MAX);
    }
};

// Whether a re-encoding may be longer than what was read: forms whose decoder
// fills in what the bytes left out (a store's slots past the stacks read).
template<typename T>
struct MayGrow : std::false_type {};
template<typename T, typename A>
struct MayGrow<std::vector<T, A>> : MayGrow<T> {};

// Checks --------------------------------------------------------------------------

inline std::string hex(const Bytes& bytes) {
    std::ostringstream out;
    out << std::hex;
    for (uint8_t b : bytes)
        out << (b < 16 ? "0" : "") << int(b) << ' ';
    return out.str();
}

template<typename T>
Bytes encode(const T& value) {
    Bytes out;
    SerialCodec<T>::encode(out, value);
    return out;
}

struct Outcome {
    size_t used = 0;
    size_t allocated = 0;
};

// Decodes from a heap block of exactly the input's size into a fresh value.
template<typename T>
Outcome decodeExact(const Bytes& input, T& value) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size()]);
    // A loop, not memcpy: GCC 12 at -O1 warns falsely (array-bounds) on the empty case.
    for (size_t i = 0; i < input.size(); ++i)
        exact[i] = input[i];
    allocatedBytes = 0;
    counting = true;
    size_t used = SerialCodec<T>::decode(exact.get(), input.size(), value);
    counting = false;
    return {used, allocatedBytes.load()};
}

struct Tally {
    size_t inputs = 0;
    size_t successes = 0;
};

template<typename T>
void check(const Bytes& input, Tally& tally) {
    ++tally.inputs;
    T value = Blank<T>::make();
    Outcome outcome = decodeExact(input, value);
    ASSERT_LE(outcome.used, input.size()) << hex(input);
    EXPECT_LE(outcome.allocated, allowedAllocation(input.size())) << hex(input);
    if (outcome.used == 0)
        return;
    ++tally.successes;
    Bytes again = encode(value);
    if constexpr (Canonical<T>::value) {
        ASSERT_EQ(hex(again), hex(Bytes(input.begin(), input.begin() + outcome.used)));
    } else {
        // Duplicates collapse and non-zero bytes become 01: never longer (unless
        // the decoder fills in), and the new form reads back whole into a value
        // of the same size.
        if constexpr (!MayGrow<T>::value) {
            ASSERT_LE(again.size(), outcome.used) << hex(input);
        }
        T second = Blank<T>::make();
        ASSERT_EQ(decodeExact(again, second).used, again.size()) << hex(input);
        ASSERT_EQ(encode(second).size(), again.size()) << hex(input);
    }
    if constexpr (FirstUse<T>::any) {
        allocatedBytes = 0;
        counting = true;
        FirstUse<T>::apply(value);
        counting = false;
        EXPECT_LE(allocatedBytes.load(), allowedAllocation(input.size()) + FirstUse<T>::allowance) << hex(input);
    }
}

inline Bytes mutate(Rng& rng, Bytes bytes) {
    static const uint32_t bigCounts[] = {0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x00010000, 0x00000100};
    for (size_t n = 1 + rng.below(3); n > 0; --n) {
        size_t at = rng.below(bytes.size());
        switch (rng.below(6)) {
        case 0:
            if (!bytes.empty())
                bytes[at] = static_cast<uint8_t>(rng.next());
            break;
        case 1:
            if (!bytes.empty())
                bytes[at] ^= static_cast<uint8_t>(1u << rng.below(8));
            break;
        case 2:
            if (bytes.size() >= 4) {
                uint32_t count = bigCounts[rng.below(std::size(bigCounts))];
                std::memcpy(bytes.data() + std::min(at, bytes.size() - 4), &count, 4);
            }
            break;
        case 3:
            bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(rng.next()));
            break;
        case 4:
            if (!bytes.empty())
                bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(at));
            break;
        default:
            bytes.resize(rng.below(bytes.size() + 1));
        }
    }
    return bytes;
}

inline Bytes randomBytes(Rng& rng) {
    static const uint8_t favourites[] = {0x00, 0xFF, 0x01, 0x80, 0x7F, 'a'};
    Bytes bytes(rng.below(40));
    for (uint8_t& b : bytes)
        b = rng.chance(50) ? favourites[rng.below(std::size(favourites))] : static_cast<uint8_t>(rng.next());
    return bytes;
}

// Valid forms read whole and re-encode exactly; every strict prefix fails
// (a form ending in a payload reads a shorter payload instead); huge counts at
// every position, mutated forms and random bytes stay inside the input and
// allocate in proportion to it.
template<typename T>
void exercise(uint64_t seed) {
    Rng rng{std::mt19937_64(seed)};
    Tally tally;
    std::vector<Bytes> samples;

    for (int n = 0; n < 60; ++n) {
        T value = Blank<T>::make();
        fill(rng, value);
        Bytes bytes = encode(value);
        ASSERT_NO_FATAL_FAILURE(check<T>(bytes, tally));
        T back = Blank<T>::make();
        ASSERT_EQ(decodeExact(bytes, back).used, bytes.size()) << hex(bytes);
        size_t step = std::max<size_t>(1, bytes.size() / 64);
        for (size_t cut = 0; cut < bytes.size(); cut += step) {
            Bytes prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
            ASSERT_NO_FATAL_FAILURE(check<T>(prefix, tally));
            T partial = Blank<T>::make();
            size_t used = decodeExact(prefix, partial).used;
            if (serialIsTail<T>())
                EXPECT_TRUE(used == 0 || used == cut) << hex(prefix);
            else
                EXPECT_EQ(used, 0u) << hex(prefix);
        }
        samples.push_back(std::move(bytes));
    }

    // A huge count at every position of the first samples.
    for (size_t s = 0; s < 10; ++s) {
        const Bytes& sample = samples[s];
        for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
            for (size_t at = 0; at + 4 <= sample.size() && at < 256; ++at) {
                Bytes hostile = sample;
                std::memcpy(hostile.data() + at, &count, 4);
                ASSERT_NO_FATAL_FAILURE(check<T>(hostile, tally));
            }
        }
    }

    for (int n = 0; n < 1500; ++n)
        ASSERT_NO_FATAL_FAILURE(check<T>(mutate(rng, samples[rng.below(samples.size())]), tally));
    for (int n = 0; n < 500; ++n)
        ASSERT_NO_FATAL_FAILURE(check<T>(randomBytes(rng), tally));

    EXPECT_GT(tally.successes, 60u);
}

} // namespace robustness
