#pragma once
// A drop-down of fluids: "(Any)" (no fluid) first, then every registered
// fluid in the registry's order by its display name. A name no fluid has
// shows as "<invalid>".
#include <functional>
#include <optional>
#include <string>

#include "gui/CompoundWidget.h"

class FluidPicker : public CompoundWidget {
public:
    FluidPicker(std::optional<std::string>& fluidName, std::function<void()> onChange);
};
