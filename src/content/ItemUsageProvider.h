#pragma once
// One family of usage panels: given a stack, appends the panels that show
// where that item is made, used up or what it does as a machine to the
// request's lists.
class ItemStack;
struct ItemUsageRequest;

class ItemUsageProvider {
public:
    virtual ~ItemUsageProvider() = default;
    virtual void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) = 0;
};
