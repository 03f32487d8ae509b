#pragma once
// One cell of the player's inventory as the hot bar shows it: the slot's
// background, in the selection colour while it is the selected slot, and
// the slot's stack with its count.
#include "gui/Widget.h"

class Player;

class ItemView : public Widget {
public:
    ItemView(Player* player, int slot) : player(player), slot(slot) {}
    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {20, 21}; }

private:
    Player* player;
    int slot;
};
