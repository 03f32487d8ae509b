#pragma once
// The image of a milestone's or an achievement's icon: its named material,
// or the icon of its block.
#include "progression/Milestone.h"

class Material;

// Material::white while the material or the block's icon is not there.
Material& milestoneIconMaterial(const Milestone::Icon& icon);
