#pragma once
// The widgets of an inventory controller's panel, built on the client: the
// player's inventory, equipment, trash and worn bags, the tab of the cheat
// item book, and a right-hand panel (the construction panel for the
// player's inventory and the construction table; machine panels give
// their own). Every slot reads the controller's copies and clicks through
// the controller; nothing here reads the host's stores.
#include <cstdint>
#include <string>

class InventoryController;
struct BackpackExtraState;
class ItemRecipe;
class Widget;

class InventoryScreen {
public:
    // The whole screen, with the right-hand panel given (owned from here).
    static Widget* build(InventoryController& controller, Widget* rightPanel);
    // `count` slots of the group from `first`, top to bottom, each showing
    // the tool tip while empty; an empty column for a count of 0 or less.
    static Widget* makeItemSlotColumn(InventoryController& controller, const std::string& group, int first,
                                      int count, const std::string& emptyToolTip);
    // The panel of the bag worn in an equipment slot (the bag kind's own
    // widget), rebuilt whenever the worn stack changes; nothing without a bag.
    static Widget* createBagBuilder(InventoryController& controller, int equipmentSlot);
    // A worn backpack's panel: its tinted icon, its label and colour over its
    // 20 slots of the store group, in four columns of five. The fields edit
    // values the panel keeps; every edit goes into the bag stack the
    // controller's copy holds then (the host may replace that stack at any
    // time) and to the host as a bag setting.
    static Widget* createBackpackWidget(InventoryController& controller, const std::string& storeName,
                                        const BackpackExtraState& extra, uint32_t equipmentSlot);
    static Widget* createItemCheatBook(InventoryController& controller);
    static Widget* createCheatItemGrid(InventoryController& controller, const std::string& query);
    // Manual construction, or the construction table at its level.
    static Widget* createConstructionPanel(InventoryController& controller);
    static Widget* createRecipeView(InventoryController& controller, const ItemRecipe& recipe);
};
