/*
 * Sets up a one-state block with glass sounds and metal placing and breaking ones, and
 * instantiates the machine mixin its header declares extern.
 */
#include "blocks/kinds/SolarPanel.h"

#include "core/Sound.h"
#include "machines/MSolarPanel.h"

template class MachineBlockMixin<MSolarPanel>;

SolarPanel::SolarPanel(std::string id)
    : SpriteBlock(std::move(id), "Solar Panel", 30, std::vector<std::string>{"default"}) {
    withGlassSounds();
    withPlacingSound(Sound::placingMetal);
    withBreakingSound(Sound::breakingMetal);
}

bool SolarPanel::canManuallyDig() { return true; }
