#pragma once
// "{manualConstruct|...}", "{constructTable|...}", "{engTable|...}": a
// construction recipe (the output name and count, then pairs of input name
// and count) as its input slots, an arrow and the output slot, under the
// heading of the place where it is made. Nothing is looked up in the recipe
// registry: the page states the recipe.
#include <string>
#include <vector>

#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"
#include "items/ItemStack.h"

class Material;

class DocConstructTag : public CompoundWidget {
public:
    explicit DocConstructTag(const doc_tags::Parts& parts);
    ~DocConstructTag() override;
    static std::string check(const doc_tags::Parts& parts);

private:
    struct LevelSpec {
        Material* icon;
        std::string title;
    };
    // One of the three construction tag names.
    static const LevelSpec& getLevelSpec(const std::string& tagName);
    Widget* build(const doc_tags::Parts& parts);

    ItemStack output;
    std::vector<ItemStack> inputs;
};
