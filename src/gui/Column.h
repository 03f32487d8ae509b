#pragma once
// Children stacked from the top, each given the column's full width;
// proportional children share the height the others leave.
#include "gui/Layout.h"

class Column : public Layout {
public:
    template <typename... Args>
    explicit Column(Args... args) : Layout(std::move(args)...) {}

    // The largest minimum width and the sum of the minimum heights.
    glm::ivec2 getMinSize() override;
    void layout() override;
};
