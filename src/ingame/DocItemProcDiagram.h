#pragma once
// "{itemProcDiagram|machine|input|count|output|count}": the panel of an
// item-processing machine with sample contents: a battery feeding its energy
// store, the input, a half-done progress arrow, the output and the upgrade
// slots.
#include <string>

#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"
#include "items/ItemStack.h"

class DocItemProcDiagram : public CompoundWidget {
public:
    explicit DocItemProcDiagram(const doc_tags::Parts& parts);
    ~DocItemProcDiagram() override;

private:
    Widget* build(const doc_tags::Parts& parts);

    ItemStack machine;
};
