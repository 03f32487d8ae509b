#include "gui/widgets/UsageDemoSlot.h"

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "ingame/ItemUsageRequest.h"

UsageDemoSlot::UsageDemoSlot(const ItemStack& shown, ItemUsageRequest& request, std::string extraLine)
    : StaticItemSlot([shown] { return shown; }), subject(&request.stack), onStackSelected(request.onStackSelected),
      shown(shown), extraLine(std::move(extraLine)) {}

void UsageDemoSlot::onMouseUp(uint8_t button) {
    // The Ctrl+click usage pop-up of other slots does not apply here.
    Widget::onMouseUp(button);
    if (!isMouseInside()) return;
    if (shown.isEmpty()) {
        Sound::itemClick.play();
        return;
    }
    if (button != 1) return;
    Sound::pageFlip.play();
    // The callback may rebuild the panel this slot belongs to: it gets its own copy.
    ItemStack selected = shown;
    auto select = onStackSelected;
    select(selected);
}

void UsageDemoSlot::getExtraToolTipLines(ToolTip& tip) {
    if (!extraLine.empty()) tip.addLine(Color::faded, extraLine);
}

bool UsageDemoSlot::isFeatured() {
    return subject->canMergeFrom(shown);
}
