#pragma once
// "{itemList|block|name|count|...}": a machine's name over a row of slots
// holding the listed stacks.
#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocItemListTag : public CompoundWidget {
public:
    explicit DocItemListTag(const doc_tags::Parts& parts);
    static std::string check(const doc_tags::Parts& parts);
};
