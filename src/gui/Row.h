#pragma once
// Children side by side from the left, each given the row's full height;
// proportional children share the width the others leave.
#include "gui/Layout.h"

class Row : public Layout {
public:
    template <typename... Args>
    explicit Row(Args... args) : Layout(std::move(args)...) {}

    // The sum of the minimum widths and the largest minimum height.
    glm::ivec2 getMinSize() override;
    void layout() override;
};
