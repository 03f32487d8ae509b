/*
 * Walks the crafting recipes by id and sorts each into the request's consuming, producing and
 * machine lists. The tests are independent, so a recipe can stand in several lists, each time with
 * its own panel: a header naming the stations that make it above a row of inputs, arrow and
 * output. Levels are compared as integers, which relies on the enum rising from manual to
 * engineering.
 */
#include "ingame/ConstructionUsageProvider.h"

#include "content/ItemRecipe.h"
#include "content/ItemRecipeRegistry.h"
#include "gui/Center.h"
#include "gui/Form.h"
#include "gui/Row.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "ingame/MachineUsageHeader.h"
#include "render/Material.h"

void ConstructionUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    // Depends on the stack alone, so it is worked out once, before the loop.
    const int stationLevel = getMaxLevelToAlwaysShow(stack);
    const int total = itemRecipeRegistry.getTotalRecipes();
    for (int id = 0; id < total; ++id) {
        const ItemRecipe& recipe = *itemRecipeRegistry.getRecipeByID(static_cast<uint32_t>(id));
        // Listed once however many of its inputs the stack could be.
        for (const ItemStack& input : recipe.identity.inputs) {
            if (stack.canMergeFrom(input)) {
                request.consuming.push_back(makeRecipePanel(recipe, request));
                break;
            }
        }
        if (stack.canMergeFrom(recipe.identity.output)) request.producing.push_back(makeRecipePanel(recipe, request));
        // A construction table passes for manual and construction table recipes, an engineering
        // table for its own as well. Any other stack has -1, which excludes every recipe as long
        // as no level is negative.
        if (static_cast<int>(recipe.identity.level) <= stationLevel)
            request.asMachine.push_back(makeRecipePanel(recipe, request));
    }
}

int ConstructionUsageProvider::getMaxLevelToAlwaysShow(const ItemStack& stack) {
    if (isMachineBlock(stack, "main:constructTable")) return static_cast<int>(ItemRecipe::Level::ConstructionTable);
    if (isMachineBlock(stack, "main:engineeringTable")) return static_cast<int>(ItemRecipe::Level::EngineeringTable);
    return -1;
}

Widget* ConstructionUsageProvider::makeRecipeHeader(const ItemRecipe& recipe, ItemUsageRequest& request) {
    // A station makes the recipes of its own level and the levels below.
    switch (recipe.identity.level) {
    case ItemRecipe::Level::Manual:
        return new MachineUsageHeader({"$ondrel", "main:constructTable", "main:engineeringTable"},
                                      "Manual Construction+", request);
    case ItemRecipe::Level::ConstructionTable:
        return new MachineUsageHeader({"main:constructTable", "main:engineeringTable"}, "Construction Table+", request);
    // Leaves the switch instead of returning, so the return below serves this level and the
    // function still ends in a value if the level matches no case. A new level needs a case of its
    // own, or it gets the engineering header.
    case ItemRecipe::Level::EngineeringTable: break;
    }
    return new MachineUsageHeader({"main:engineeringTable"}, "Engineering Table", request);
}

Widget* ConstructionUsageProvider::makeRecipePanel(const ItemRecipe& recipe, ItemUsageRequest& request) {
    std::vector<Widget*> parts;
    for (const ItemStack& input : recipe.identity.inputs) parts.push_back(new UsageDemoSlot(input, request, ""));
    parts.push_back(new Center(new IconLabel(Material::rightArrow)));
    parts.push_back(new UsageDemoSlot(recipe.identity.output, request, ""));
    return new Form(makeRecipeHeader(recipe, request), new Center(new Row(parts)));
}
