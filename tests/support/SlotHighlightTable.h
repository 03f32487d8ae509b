#pragma once
// A table of the highlights a machine panel gives its slots: in each case
// the player's cursor holds one stack and slot 0 of the group holds another.
// The cursor is emptied afterwards.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "controllers/InventoryController.h"
#include "entities/Player.h"

namespace testutil {

struct SlotHighlightCase {
    const char* name;
    std::string group;
    ItemStack cursor;
    ItemStack stack;
    glm::vec4 highlight;
};

inline void expectSlotHighlights(InventoryController& panel, Player& player,
                                 std::initializer_list<SlotHighlightCase> cases) {
    for (const auto& c : cases) {
        player.getCursorStack() = c.cursor;
        ItemStack stack = c.stack;
        EXPECT_EQ(panel.getSlotHighlight(c.group, 0, stack), c.highlight) << c.name;
    }
    player.getCursorStack() = ItemStack();
}

} // namespace testutil
