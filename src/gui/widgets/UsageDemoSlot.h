#pragma once
// A slot of a usage panel's diagram: a fixed stack, featured when it is the
// item looked up; a left click on it moves the usage help to its item.
#include <functional>
#include <string>

#include "gui/widgets/StaticItemSlot.h"

struct ItemUsageRequest;

class UsageDemoSlot : public StaticItemSlot {
public:
    // Keeps the request's subject stack (which must outlive the slot) and a
    // copy of its browse callback.
    UsageDemoSlot(const ItemStack& shown, ItemUsageRequest& request, std::string extraLine);

    void onMouseUp(uint8_t button) override;
    void getExtraToolTipLines(ToolTip& tip) override;
    bool isFeatured() override;

private:
    const ItemStack* subject;
    std::function<void(const ItemStack&)> onStackSelected;
    ItemStack shown;
    std::string extraLine;
};
