#pragma once
// What the usage pop-up asks the usage providers: the stack looked up, the
// three lists the providers append their panels to, and the callback that
// moves the pop-up to another stack. The request does not own the panels;
// the pop-up adopts them into its own tree.
#include <functional>
#include <vector>

#include "items/ItemStack.h"

class Widget;

struct ItemUsageRequest {
    explicit ItemUsageRequest(const ItemStack& subject) : stack(subject) {}

    const ItemStack& stack;
    std::vector<Widget*> producing;
    std::vector<Widget*> consuming;
    std::vector<Widget*> asMachine;
    std::function<void(const ItemStack&)> onStackSelected = [](const ItemStack&) {};
};
