/*
 * Builds one toggle per choice, all bound to the same optional, so storing one choice deselects
 * the others without further code.
 */
#include "gui/widgets/DataChannelPicker.h"

#include "gui/Row.h"
#include "gui/widgets/IconToggle.h"
#include "render/Material.h"

DataChannelPicker::DataChannelPicker(std::optional<DataLink::Channel>& channel, std::function<void()> onChange) {
    using Choice = std::optional<DataLink::Channel>;
    // Capturing by reference is fine because the helper runs only inside this constructor. The
    // callback goes to five toggles, so it must not be moved into one of them.
    auto toggle = [&](Choice own, Material& icon) {
        return (new IconToggle<Choice>(channel, own, icon))->withChangedCallback(onChange);
    };
    addChildren(new Row(toggle(std::nullopt, Material::none), toggle(DataLink::Channel::Channel0, Material::redChannel),
                        toggle(DataLink::Channel::Channel1, Material::greenChannel),
                        toggle(DataLink::Channel::Channel2, Material::blueChannel),
                        toggle(DataLink::Channel::Channel3, Material::magentaChannel)));
}
