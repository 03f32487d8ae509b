#pragma once
// A glass block: never fully opaque, dug by hand, drawn by the shared
// script "glass.lua" unless it has a look of its own.
#include "blocks/BasicBlock.h"

class Glass : public BasicBlock {
public:
    Glass(std::string name, std::string displayName, const std::string& texture, float hardness = 15);

    bool isFullyOpaque() override;
    void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) override;
};
