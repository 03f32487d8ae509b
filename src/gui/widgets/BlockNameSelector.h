#pragma once
// A drop-down of block type names: every registered block type that is not a
// machine block, in registration order, with its display name and icon.
#include <functional>
#include <string>

#include "gui/CompoundWidget.h"

class BlockNameSelector : public CompoundWidget {
public:
    BlockNameSelector(std::string& blockName, std::function<void()> onChange);
};
