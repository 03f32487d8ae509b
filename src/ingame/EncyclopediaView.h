#pragma once
// One encyclopedia page in a black frame inside a scroll panel 100 pixels
// high, whose offset lives in the state cache under the given key; a page
// that does not exist shows an error naming its path. The page is read when
// the view is built.
#include <string>

#include "gui/CompoundWidget.h"

class EncyclopediaView : public CompoundWidget {
public:
    EncyclopediaView(int width, const std::string& path, const std::string& scrollStateKey);
};
