/*
 * Credits the player who uses the block and opens the construction panel. The panel is attached to
 * the player's controller channel 0 first and then connected at the construction table's recipe
 * level.
 */
#include "blocks/kinds/ConstructTable.h"

#include "controllers/InventoryController.h"
#include "entities/Player.h"

ConstructTable::ConstructTable(std::string name)
    : BasicBlock(std::move(name), "Construction Table", 15,
                 std::array<std::string, 6>{"constructTableSide", "constructTableSide", "constructTableSide",
                                            "constructTableSide", "constructTableBottom", "constructTableTop"},
                 fullBox, "constructTableTop") {
    withWoodSounds();
}

bool ConstructTable::canManuallyDig() {
    return true;
}

void ConstructTable::onInteract(LocalWorld&, Player& player, Position, Side, const RGBABytes&) {
    player.achieve("main:Carpentry", 2);
    Controller& panel = player.getControllerChannel(0)->attach("main:ConstructionTableController", player.takeStamp());
    // The cast is unchecked: the controller attached under this name must be an
    // InventoryController.
    static_cast<InventoryController&>(panel).onConnect(ItemRecipe::Level::ConstructionTable);
}
