/*
 * Sets up a glass-sounding block whose red light ignores the meta, with a different texture on
 * face 2, and adds a new RuzuEffect on each getEffects call.
 */
#include "blocks/kinds/Ruzu.h"

#include "blocks/kinds/RuzuEffect.h"

Ruzu::Ruzu(std::string name)
    : BasicBlock(std::move(name), "Ruzu", 60,
                 std::array<std::string, 6>{"ruzu", "ruzu", "ruzuFront", "ruzu", "ruzu", "ruzu"}, fullBox, "ruzuFront") {
    withGlassSounds();
}

bool Ruzu::canManuallyDig() {
    return true;
}

glm::vec3 Ruzu::getLightColor(uint8_t) {
    return glm::vec3(1, 0, 0);
}

void Ruzu::getEffects(uint8_t, glm::vec3 position, std::vector<std::shared_ptr<BlockEffect>>& out) {
    out.push_back(std::make_shared<RuzuEffect>(position));
}
