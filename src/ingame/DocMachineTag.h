#pragma once
// "{machine|block}": the machine's icon and name in a small frame.
#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocMachineTag : public CompoundWidget {
public:
    explicit DocMachineTag(const doc_tags::Parts& parts);
    static std::string check(const doc_tags::Parts& parts);
};
