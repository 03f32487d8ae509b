/*
 * Builds the option list once, at construction, and hands it to a single selector together with
 * the caller's variable and callback.
 */
#include "gui/widgets/FluidPicker.h"

#include <vector>

#include "content/Fluid.h"
#include "content/FluidRegistry.h"
#include "gui/widgets/EnumSelector.h"

FluidPicker::FluidPicker(std::optional<std::string>& fluidName, std::function<void()> onChange) {
    using Selector = EnumSelector<std::optional<std::string>>;
    std::vector<Selector::Option> options{{std::nullopt, "(Any)", nullptr}};
    fluidRegistry.forEachFluid([&options](Fluid* fluid) {
        // The name is the stored value; the display name is only the caption.
        options.push_back({fluid->getName(), fluid->getDisplayName(), nullptr});
    });
    addChildren(new Selector(fluidName, std::move(options), std::move(onChange)));
}
