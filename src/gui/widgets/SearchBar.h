#pragma once
// A search text field bound to a string, with the hint "Search..." and a
// clear button that empties the text and gives the field the focus.
#include <string>

#include "gui/CompoundWidget.h"

class SearchBar : public CompoundWidget {
public:
    explicit SearchBar(std::string& query);
};
