#pragma once
// A fixed picture of the oil refinery: oil distilled to petrol, powered from a battery. Its arguments are ignored.
#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocOilRefineryDiagram : public CompoundWidget {
public:
    explicit DocOilRefineryDiagram(const doc_tags::Parts& parts);
    static std::string check(const doc_tags::Parts&) { return {}; }
};
