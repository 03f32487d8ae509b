/*
 * Adds an "Equipment" panel, with a demo slot and the equipment's description, to the request's
 * consuming list when the item implements IEquipment; other items add nothing.
 */
#include "ingame/EquipmentUsageProvider.h"

#include "gui/Center.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRequest.h"
#include "items/IEquipment.h"

void EquipmentUsageProvider::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    auto* equipment = stack.getItemAs<IEquipment>();
    if (!equipment) return;
    Widget* body = new Center(new UsageDemoSlot(stack, request, equipment->getEquipmentDesc()));
    request.consuming.push_back(makeUsagePanel({"$ondrel"}, "Equipment", request, body));
}
