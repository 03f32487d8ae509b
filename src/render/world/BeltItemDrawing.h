#pragma once
// Where the items riding a belt are drawn (BeltView::draw and
// World::drawBelts, the renderer's side of the belt views, are defined with
// these). An item at step s (its position plus the belt's tick, in eighths
// of a block) lies at start + direction × s / 8, a quarter block into its
// block along the belt (three quarters on a belt running towards negative
// coordinates), centred across it and 0.375 above the block's bottom.
#include <glm/vec3.hpp>

#include "World/Belt.h"
#include "core/BoundingBox.h"

class BeltView;

class BeltItemDrawing {
public:
    // The item's spot in blocks.
    static glm::dvec3 itemPosition(const Belt& belt, const Belt::Element& item);
    // The box of the run's length + 1 blocks, two blocks high for the items
    // above it: one frustum test culls every item at once.
    static BoundingBox<double> runBox(const Belt& belt);
};
