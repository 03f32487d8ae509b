#include "ingame/MilestoneIconMaterial.h"

#include "blocks/Block.h"
#include "gui/Panel.h"
#include "gui/widgets/IconLabel.h"
#include "render/Material.h"

Material* getMilestoneIconMaterial(const Milestone::Icon& icon) {
    if (const Block* block = icon.getBlock()) return block->getIcon().get();
    return Material::byName(icon.getMaterialName());
}

Widget* makeMilestoneIconWidget(const Milestone::Icon& icon) {
    if (Material* material = getMilestoneIconMaterial(icon)) return new IconLabel(*material);
    return new Panel(glm::ivec2(8, 8), glm::vec4(0.0f));
}
