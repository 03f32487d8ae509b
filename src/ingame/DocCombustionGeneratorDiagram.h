#pragma once
// A fixed picture of the combustion generator: petrol in, energy out to a battery. Its arguments are ignored.
#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocCombustionGeneratorDiagram : public CompoundWidget {
public:
    explicit DocCombustionGeneratorDiagram(const doc_tags::Parts& parts);
    static std::string check(const doc_tags::Parts&) { return {}; }
};
