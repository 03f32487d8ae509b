#pragma once
// Every item kind by its "main:" name. Filled once at start-up, read only
// afterwards (lookups never insert, so any thread may look up); `shutdown`
// destroys the kinds. "main:block" is the one block item kind: every block
// travels as a stack of it whose state names the block.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class Item;
class ItemStack;

class ItemRegistry {
public:
    ItemRegistry();
    ~ItemRegistry();
    ItemRegistry(const ItemRegistry&) = delete;
    ItemRegistry& operator=(const ItemRegistry&) = delete;

    // Makes the kind from the name and the further arguments and files it
    // under the name (replacing, and destroying, a kind filed there before).
    // Returns the new kind for further configuration.
    template<typename Kind, typename... Args>
    Kind* registerItem(std::string name, Args&&... args) {
        auto kind = std::make_unique<Kind>(name, std::forward<Args>(args)...);
        Kind* made = kind.get();
        add(std::move(name), std::move(kind));
        return made;
    }

    // The kind filed under the name, or null.
    Item* getItemByName(std::string_view name) const;
    // One stack of 1 of every kind but "main:block", in registration order,
    // then one of every block.
    void getAllStacks(std::vector<ItemStack>& out) const;
    // The names in registration order (a replaced kind keeps its place).
    const std::vector<std::string>& getNamesInOrder() const { return order; }
    size_t getTotalItems() const { return items.size(); }

    void registerAllItems();
    // Destroys every kind and empties the table.
    void shutdown();

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    void add(std::string name, std::unique_ptr<Item> kind);

    std::unordered_map<std::string, std::unique_ptr<Item>, NameHash, std::equal_to<>> items;
    std::vector<std::string> order;
};

extern ItemRegistry itemRegistry;
