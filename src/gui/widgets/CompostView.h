#pragma once
// A compost bin's contents: an outline open at the top and, stacked from the
// floor up, the icon of each cell's food (the list is read every frame, the
// bottom cell first).
#include <list>

#include "gui/Widget.h"
#include "machines/MCompostBin.h"

class CompostView : public Widget {
public:
    explicit CompostView(const std::list<MCompostBin::CompostCell>& cells) : cells(cells) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {12, 33}; }

private:
    const std::list<MCompostBin::CompostCell>& cells;
};
