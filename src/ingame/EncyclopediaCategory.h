#pragma once
// A source of encyclopedia pages, named by the first part of a page path.
#include <ostream>
#include <string>

class EncyclopediaCategory {
public:
    virtual ~EncyclopediaCategory() = default;
    // Writes the whole text of the named page; false when there is no such page.
    virtual bool tryLoadPage(const std::string& name, std::ostream& out) = 0;
};
