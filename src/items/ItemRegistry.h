#pragma once
// Every item kind by its "main:" name.
#include <string>
#include <unordered_map>
#include <utility>

class Item;

class ItemRegistry {
public:
    void registerAllItems();
    void shutdown();

    // Makes the kind from the name and the further arguments and stores it
    // under the name; answers it so the caller can finish configuring it.
    template <typename I, typename... Args>
    I* registerItem(const std::string& name, Args&&... args) {
        I* item = new I(name, std::forward<Args>(args)...);
        itemsByName[name] = item;
        return item;
    }
    // Null when no item has the name.
    Item* getItemByName(const std::string& name) const;

private:
    std::unordered_map<std::string, Item*> itemsByName;
};

extern ItemRegistry itemRegistry;
