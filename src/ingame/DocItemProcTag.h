#pragma once
// "{itemProc|machine|input|count|output|count}": one processing step of a
// machine, its input, an arrow and its output, under the machine's name.
#include <string>

#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"
#include "items/ItemStack.h"

class DocItemProcTag : public CompoundWidget {
public:
    explicit DocItemProcTag(const doc_tags::Parts& parts);
    ~DocItemProcTag() override;
    // Also serves the item-processing diagram, whose parts are the same.
    static std::string check(const doc_tags::Parts& parts);

private:
    Widget* build(const doc_tags::Parts& parts);

    ItemStack machine;
    ItemStack input;
    ItemStack output;
};
