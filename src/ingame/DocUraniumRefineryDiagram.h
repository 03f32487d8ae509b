#pragma once
// A fixed picture of the uranium refinery: uranium dust refined into a lead capsule, powered from a battery. Its arguments are ignored.
#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocUraniumRefineryDiagram : public CompoundWidget {
public:
    explicit DocUraniumRefineryDiagram(const doc_tags::Parts& parts);
    static std::string check(const doc_tags::Parts&) { return {}; }
};
