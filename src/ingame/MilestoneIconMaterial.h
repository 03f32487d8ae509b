#pragma once
// The images of milestone and achievement icons: the content names a
// material or a block (Milestone::Icon), which the client turns into the
// material it draws.
#include "progression/Milestone.h"

class Material;
class Widget;

// The named material or the block's icon; null when the client has none
// (an unknown name, or block icons not loaded yet).
Material* getMilestoneIconMaterial(const Milestone::Icon& icon);
// The icon as a widget in opaque white; an icon without a material keeps its
// 8 × 8 place empty.
Widget* makeMilestoneIconWidget(const Milestone::Icon& icon);
