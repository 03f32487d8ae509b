/*
 * Compares the store's count with the needed size whenever the colour or the tool tip is asked
 * for, so both follow the store's contents.
 */
#include "gui/widgets/RecipeInputView.h"

#include "core/Format.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "items/ItemStore.h"

// The lambda captures its own copy because the base is constructed before the member needed
// exists.
RecipeInputView::RecipeInputView(ItemStore& store, const ItemStack& needed)
    : StaticItemSlot([needed] { return needed; }), store(store), needed(needed) {}

glm::vec4 RecipeInputView::getHighlight() {
    return store.countItems(needed) < needed.getStackSize() ? Color::unavailableItem : Color::availableItem;
}

void RecipeInputView::getExtraToolTipLines(ToolTip& tip) {
    int have = store.countItems(needed);
    if (have < needed.getStackSize())
        tip.addLine(Color::unavailableItem, formatString("YOU HAVE $+/$+", have, needed.getStackSize()));
    else
        tip.addLine(Color::availableItem, "YOU HAVE ENOUGH");
}
