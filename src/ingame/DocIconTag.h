#pragma once
// "{icon|material}": the named material as an inline icon.
#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocIconTag : public CompoundWidget {
public:
    explicit DocIconTag(const doc_tags::Parts& parts);
    static std::string check(const doc_tags::Parts& parts);
};
