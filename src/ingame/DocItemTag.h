#pragma once
// "{item|name|count}" and "{block|name|count}": the count (1 without one),
// the stack's icon in a small frame and its name.
#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocItemTag : public CompoundWidget {
public:
    explicit DocItemTag(const doc_tags::Parts& parts);
    static std::string check(const doc_tags::Parts& parts);
};
