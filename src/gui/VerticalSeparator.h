#pragma once
// A vertical line 1 GUI pixel wide in the faded colour over the whole height,
// with 2 transparent pixels on either side.
#include "gui/Row.h"

class VerticalSeparator : public Row {
public:
    VerticalSeparator();
};
