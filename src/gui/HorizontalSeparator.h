#pragma once
// A horizontal line 1 GUI pixel high in the faded colour over the whole
// width, with 2 transparent pixels above and below.
#include "gui/Column.h"

class HorizontalSeparator : public Column {
public:
    HorizontalSeparator();
};
