#pragma once
// A fixed picture of the stone pot: tin ore smelted to ingots over a plank fire. Its arguments are ignored.
#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocPotDiagram : public CompoundWidget {
public:
    explicit DocPotDiagram(const doc_tags::Parts& parts);
    static std::string check(const doc_tags::Parts&) { return {}; }
};
