#pragma once
// A group box of form rows: the content with a 4-pixel margin on a section
// background that leaves a 2-pixel transparent rim.
#include "gui/CompoundWidget.h"

class FormSection : public CompoundWidget {
public:
    explicit FormSection(Widget* content);

    void draw(GuiPainter& ctx) override;
};
