#pragma once
// A fixed column of row widgets on alternating table row colours, each row
// in a frame with a 4-pixel margin. Null rows are skipped and do not advance
// the alternation.
#include <cstddef>
#include <vector>

#include "gui/CompoundWidget.h"

class ListView : public CompoundWidget {
public:
    explicit ListView(std::vector<Widget*> rows);
    template <typename... Rows>
    explicit ListView(Rows... rows) : ListView(std::vector<Widget*>{static_cast<Widget*>(rows)...}) {}
};
