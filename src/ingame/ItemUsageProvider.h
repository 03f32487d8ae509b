#pragma once
// One family of usage panels: given a stack, appends the panels that show
// where that item is made, used up or what it does as a machine to the
// request's lists.
#include <string>
#include <vector>

class ItemStack;
class Widget;
struct ItemUsageRequest;

class ItemUsageProvider {
public:
    virtual ~ItemUsageProvider() = default;
    virtual void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) = 0;

protected:
    // A usage panel: the machines' header with the caption framed above the
    // diagram.
    static Widget* makeUsagePanel(const std::vector<std::string>& machines, const std::string& caption,
                                  ItemUsageRequest& request, Widget* body);
    // Whether the stack holds the block of that registered name.
    static bool isMachineBlock(const ItemStack& stack, const std::string& blockName);
};
