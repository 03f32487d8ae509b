#pragma once
// The whole inventory of one owner (a player, a machine): item stores under
// names, declared once when the owner is built, and one callback told the
// store name, slot and stack of every change. Each store's callback reaches
// the container, so a container stays where it was built once it has
// stores (it cannot be copied or moved).
//
// Encoding: u32 store count, then each store's name and 00 and the store's
// encoding. Decoding finds stores by name; stores not mentioned keep their
// contents. An entry for a store the owner does not declare (one an older
// build had, or an upgrade wrote) is kept as read and written again after
// the declared stores, so that saving never loses its items.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "items/ItemStore.h"

class ItemContainer {
public:
    using Callback = std::function<void(const std::string& storeName, int slot, const ItemStack& stack)>;
    using StoreMap = std::unordered_map<std::string, ItemStore>;

    ItemContainer();
    ItemContainer(const ItemContainer&) = delete;
    ItemContainer& operator=(const ItemContainer&) = delete;

    // Declares a store that accepts what the rules accept (any stack by default).
    ItemContainer& withStore(const std::string& name, int slotCount);
    ItemContainer& withStore(const std::string& name, uint64_t slotCount);
    ItemContainer& withStore(const std::string& name, int slotCount, ItemStore::Rules rules);
    ItemContainer& withStore(const std::string& name, uint64_t slotCount, ItemStore::Rules rules);
    // Replaces the callback (stores report through whichever is set).
    ItemContainer& withStackUpdatedCallback(Callback callback);

    // A declared store; an undeclared name is an error of the calling code
    // (std::out_of_range).
    ItemStore& store(const std::string& name);
    const ItemStore& store(const std::string& name) const;
    // The store of a name from a peer or a file: null when not declared.
    ItemStore* findStore(const std::string& name);
    const ItemStore* findStore(const std::string& name) const;
    // The names in the order they were declared.
    const std::vector<std::string>& getOrderedStores() const { return storeOrder; }
    // Stores read from an encoding that the owner does not declare: the name
    // and the store's encoding, in the order they were first read.
    using KeptStore = std::pair<std::string, std::vector<uint8_t>>;
    const std::vector<KeptStore>& getUndeclaredStores() const { return undeclared; }

    StoreMap::iterator begin() { return stores.begin(); }
    StoreMap::iterator end() { return stores.end(); }
    StoreMap::const_iterator begin() const { return stores.begin(); }
    StoreMap::const_iterator end() const { return stores.end(); }
    StoreMap::const_iterator cbegin() const { return stores.cbegin(); }
    StoreMap::const_iterator cend() const { return stores.cend(); }

private:
    friend struct SerialCodec<ItemContainer>;

    StoreMap stores;
    std::vector<std::string> storeOrder;
    std::vector<KeptStore> undeclared;
    Callback onStackUpdated;
};

template<>
struct SerialCodec<ItemContainer> {
    static constexpr size_t minSize = 4;
    static void encode(std::vector<uint8_t>& out, const ItemContainer& container);
    // 0 at the first entry that does not read (the stores before it keep
    // what they read). Fires no callback. An undeclared store read again
    // replaces the one kept under its name.
    static size_t decode(const uint8_t* data, size_t length, ItemContainer& container);
};
