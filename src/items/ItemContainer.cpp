/*
 * Keeps an owner's named stores, forwards their changes to one callback, and turns the whole set
 * into bytes and back. The withStore overloads all end in the one taking an int and rules, which
 * hooks the store to the container, files it by name and records its order. Decoding fills stores
 * already declared, so the owner has to declare them first; entries under other names are held as
 * raw bytes, which encode writes out again.
 */
#include "items/ItemContainer.h"

#include <algorithm>

#include "serial/SerialContainers.h"

// Starts with a callback that does nothing, because calling an empty std::function would throw.
ItemContainer::ItemContainer() : onStackUpdated([](const std::string&, int, const ItemStack&) {}) {}

ItemContainer& ItemContainer::withStore(const std::string& name, int slotCount) {
    return withStore(name, slotCount, ItemStore::Rules::any);
}

ItemContainer& ItemContainer::withStore(const std::string& name, uint64_t slotCount) {
    return withStore(name, static_cast<int>(slotCount), ItemStore::Rules::any);
}

ItemContainer& ItemContainer::withStore(const std::string& name, uint64_t slotCount, ItemStore::Rules rules) {
    return withStore(name, static_cast<int>(slotCount), std::move(rules));
}

ItemContainer& ItemContainer::withStore(const std::string& name, int slotCount, ItemStore::Rules rules) {
    ItemStore made(slotCount, std::move(rules));
    // The container's callback is looked up at each call, so one set later is honoured.
    made.withStackUpdatedCallback([this, name](int slot, const ItemStack& stack) { onStackUpdated(name, slot, stack); });
    stores.insert_or_assign(name, std::move(made));
    storeOrder.push_back(name);
    return *this;
}

ItemContainer& ItemContainer::withStackUpdatedCallback(Callback callback) {
    onStackUpdated = std::move(callback);
    return *this;
}

ItemStore& ItemContainer::store(const std::string& name) {
    return stores.at(name);
}

const ItemStore& ItemContainer::store(const std::string& name) const {
    return stores.at(name);
}

ItemStore* ItemContainer::findStore(const std::string& name) {
    auto found = stores.find(name);
    return found == stores.end() ? nullptr : &found->second;
}

const ItemStore* ItemContainer::findStore(const std::string& name) const {
    auto found = stores.find(name);
    return found == stores.end() ? nullptr : &found->second;
}

void SerialCodec<ItemContainer>::encode(std::vector<uint8_t>& out, const ItemContainer& container) {
    // One count covers both groups, since decode reads them as a single run of entries and tells
    // them apart by name.
    IntSerialCodec<uint32_t>::encode(out, static_cast<uint32_t>(container.stores.size() + container.undeclared.size()));
    for (const auto& [name, store] : container.stores)
        serializeInto(out, name, store);
    for (const auto& [name, form] : container.undeclared) {
        SerialCodec<std::string>::encode(out, name);
        // The kept bytes already begin with the store's own count, so they go out unchanged.
        out.insert(out.end(), form.begin(), form.end());
    }
}

namespace {

// The length of a store's encoding, which is read whole; 0 when it does not read.
size_t containerStoreFormLength(const uint8_t* data, size_t length) {
    uint32_t count;
    if (!IntSerialCodec<uint32_t>::decode(data, length, count) || count >= serial_detail::vectorCountLimit)
        return 0;
    ItemStack read;
    // Starts past the four-byte count, so a store of no slots measures 4 and 0 stays free to mean
    // failure. The stacks are decoded only to find where the form ends.
    size_t used = 4;
    for (uint32_t k = 0; k < count; ++k)
        if (!serial_detail::decodeNext(data, length, used, read))
            return 0;
    return used;
}

} // namespace

size_t SerialCodec<ItemContainer>::decode(const uint8_t* data, size_t length, ItemContainer& container) {
    uint32_t count;
    if (!IntSerialCodec<uint32_t>::decode(data, length, count))
        return 0;
    size_t used = 4;
    std::string name;
    for (uint32_t k = 0; k < count; ++k) {
        if (!serial_detail::decodeNext(data, length, used, name))
            return 0;
        size_t left = length - used;
        ItemStore* store = container.findStore(name);
        // A declared store is decoded in place; an unknown one is only measured, because an entry
        // carries no length and the next one starts where it ends.
        size_t n = store ? SerialCodec<ItemStore>::decode(data + used, left, *store)
                         : containerStoreFormLength(data + used, left);
        // Must come before the copy below, which would read past the buffer if n were larger than
        // what is left.
        if (n == 0 || n > left)
            return 0;
        if (!store) {
            std::vector<uint8_t> form(data + used, data + used + n);
            // Replacing the bytes in place keeps the entry's position and stops encode from
            // writing the same name twice.
            auto kept = std::find_if(container.undeclared.begin(), container.undeclared.end(),
                                     [&name](const ItemContainer::KeptStore& entry) { return entry.first == name; });
            if (kept != container.undeclared.end())
                kept->second = std::move(form);
            else
                container.undeclared.emplace_back(name, std::move(form));
        }
        used += n;
    }
    return used;
}
