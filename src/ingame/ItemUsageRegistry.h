#pragma once
// The item usage providers in their fixed order. The usage pop-up asks
// every provider in turn for the panels of one stack.
#include <memory>
#include <vector>

#include "ingame/ItemUsageProvider.h"

class ItemUsageRegistry {
public:
    void init();
    // Asks every provider in registration order; the answer is what they
    // appended to the request's lists.
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request);
    // Creates a provider of the class and appends it to the order.
    template <typename T>
    void registerProvider() {
        providers.push_back(std::make_unique<T>());
    }
    // Deletes every provider.
    void shutdown() { providers.clear(); }
    size_t getProviderCount() const { return providers.size(); }

private:
    std::vector<std::unique_ptr<ItemUsageProvider>> providers;
};

extern ItemUsageRegistry itemUsageRegistry;
