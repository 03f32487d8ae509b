#pragma once
// The common one-state sprite block ("default"), built from face textures
// and one box (the whole block unless given), optionally dug by hand and
// optionally drawn by a shared design script when it has none of its own.
#include <array>
#include <string>

#include "blocks/SpriteBlock.h"

class BasicBlock : public SpriteBlock {
public:
    static constexpr BoundingBox<int> fullBox{0, 0, 0, 8, 8, 8};

    // All six faces and the icon from one texture.
    BasicBlock(std::string name, std::string displayName, float hardness, const std::string& texture,
               BoundingBox<int> box = fullBox);
    // Six face textures in Side order; an empty icon texture takes the south face's.
    BasicBlock(std::string name, std::string displayName, float hardness, const std::array<std::string, 6>& faceTextures,
               BoundingBox<int> box = fullBox, const std::string& iconTexture = "");

    BasicBlock& digManually(Sound& sound);
    BasicBlock& withFallbackScript(std::string scriptName);

    bool canManuallyDig() override;
    Sound& getManualDiggingSound() override;
    void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) override;

    const std::string& getFallbackScript() const { return fallbackScript; }

private:
    bool manualDig = false;
    Sound* manualDiggingSound = nullptr;
    std::string fallbackScript;
};
