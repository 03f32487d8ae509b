/*
 * Lines up four toggles bound to one channel variable; unlike the picker with a "none" choice, it
 * binds a plain channel, so there is no empty state to handle.
 */
#include "gui/widgets/DataChannelSelector.h"

#include "gui/Row.h"
#include "gui/widgets/IconToggle.h"
#include "render/Material.h"

DataChannelSelector::DataChannelSelector(DataLink::Channel& channel, std::function<void()> onChange) {
    using Channel = DataLink::Channel;
    // Each toggle needs the callback, so it is passed on without being moved.
    auto toggle = [&](Channel own, Material& icon) {
        return (new IconToggle<Channel>(channel, own, icon))->withChangedCallback(onChange);
    };
    addChildren(new Row(toggle(Channel::Channel0, Material::redChannel), toggle(Channel::Channel1, Material::greenChannel),
                        toggle(Channel::Channel2, Material::blueChannel),
                        toggle(Channel::Channel3, Material::magentaChannel)));
}
