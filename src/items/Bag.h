#pragma once
// An item that carries an item store of N slots in its per-stack state,
// with an extra record of its own (a label, a colour). A bag never holds
// another bag. Panels change a bag through named transforms, each taking
// its value as bytes.
//
// State: the store's encoding (u32 slot count and the stacks; restored to N
// slots), then the extra record's. A decoded store holding a bag fails the
// state, so bags cannot nest however the bytes were made.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "items/IBag.h"
#include "items/ItemStore.h"
#include "items/StatefulItem.h"

template<int N, typename Extra>
struct BagState : Extra {
    ItemStore store{N, !ItemStore::Rules::itemExtends<IBag>()};

    bool operator==(const BagState& other) const {
        return store == other.store && static_cast<const Extra&>(*this) == static_cast<const Extra&>(other);
    }
};

template<int N, typename Extra>
struct SerialCodec<BagState<N, Extra>> {
    static constexpr size_t minSize = 4;
    static void encode(std::vector<uint8_t>& out, const BagState<N, Extra>& state) {
        SerialCodec<ItemStore>::encode(out, state.store);
        SerialCodec<Extra>::encode(out, state);
    }
    static size_t decode(const uint8_t* data, size_t length, BagState<N, Extra>& state) {
        size_t used = SerialCodec<ItemStore>::decode(data, length, state.store);
        if (used == 0)
            return 0;
        size_t extra = SerialCodec<Extra>::decode(data + used, length - used, state);
        return extra == 0 ? 0 : used + extra;
    }
};

template<int N, typename Extra>
class Bag : public StatefulItem<BagState<N, Extra>>, public IBag {
public:
    using State = BagState<N, Extra>;

    explicit Bag(std::string name) : StatefulItem<State>(std::move(name)) {}

    ItemStore& bagStore(ItemStack& stack) const override { return this->state(stack).store; }
    const ItemStore& bagStore(const ItemStack& stack) const { return this->state(stack).store; }
    int getNumBagSlots() const override { return N; }
    // Calls the transform registered under the name; an unknown name, or a
    // value that does not decode exactly, changes nothing.
    void applyBagTransform(ItemStack& stack, const std::string& transformName,
                           const std::vector<uint8_t>& valueBytes) const override {
        auto found = transforms.find(transformName);
        if (found != transforms.end())
            found->second(stack, valueBytes);
    }

protected:
    // A name registered before keeps its first transform.
    template<typename T>
    void registerBagTransform(const std::string& transformName, std::function<void(ItemStack&, T)> apply) {
        transforms.emplace(transformName, [apply = std::move(apply)](ItemStack& stack, const std::vector<uint8_t>& bytes) {
            T value{};
            if (bytes.empty() || SerialCodec<T>::decode(bytes.data(), bytes.size(), value) != bytes.size())
                return;
            apply(stack, std::move(value));
        });
    }

    bool acceptsState(const State& held) const override {
        for (const ItemStack& slot : held.store)
            if (slot.template getItemAs<IBag>())
                return false;
        return true;
    }

private:
    std::unordered_map<std::string, std::function<void(ItemStack&, const std::vector<uint8_t>&)>> transforms;
};
