#pragma once
// The single-input processing machines: smelting, the grinding bowl and the
// macerator, each registered once as a source of its machines, caption and
// processing function. Shows every input that becomes the stack, what the
// stack becomes, and, for a machine block, everything that machine
// processes.
#include <functional>
#include <string>
#include <vector>

#include "ingame/ItemUsageProvider.h"
#include "items/ItemStack.h"

class ProcessUsageProvider : public ItemUsageProvider {
public:
    struct UsageSource {
        std::vector<std::string> machines;
        std::string caption;
        // The output for an input; empty when the input is not processed.
        std::function<ItemStack(const ItemStack&)> process;
    };

    // Registers the sources; once at start-up, after the item and rule tables.
    static void init();

    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;

private:
    static void registerSource(const std::vector<std::string>& machines, const std::string& caption,
                               const std::function<ItemStack(const ItemStack&)>& process);
    static void getItemUsagesForSource(const UsageSource& source, const ItemStack& stack, ItemUsageRequest& request);
    static Widget* makeProcessPanel(const UsageSource& source, const ItemStack& input, const ItemStack& output,
                                    ItemUsageRequest& request);

    static std::vector<UsageSource> usageSources;
};
