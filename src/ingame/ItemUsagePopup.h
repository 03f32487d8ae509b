#pragma once
// The usage help of one item: a drop-down of the item shown, then, in a
// scroll panel, the usage providers' panels under the headings "PRODUCING",
// "CONSUMING" and "AS THE MACHINE" (each heading shown even over an empty
// list). A panel or the drop-down may move the help to another item; the
// body is rebuilt whenever the item shown changes.
#include "gui/CompoundWidget.h"
#include "items/ItemStack.h"

class ItemUsagePopup : public CompoundWidget {
public:
    // Shows one item of the stack, which must not be empty.
    explicit ItemUsagePopup(const ItemStack& stack);
    ~ItemUsagePopup() override;

    const ItemStack& getStack() const { return stack; }

private:
    Widget* makePopupBody();

    ItemStack stack;
};
