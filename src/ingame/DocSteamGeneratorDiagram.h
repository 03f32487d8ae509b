#pragma once
// A fixed picture of the steam generator: water boiled over coal, energy out to a battery. Its arguments are ignored.
#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocSteamGeneratorDiagram : public CompoundWidget {
public:
    explicit DocSteamGeneratorDiagram(const doc_tags::Parts& parts);
    static std::string check(const doc_tags::Parts&) { return {}; }
};
