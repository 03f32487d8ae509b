/*
 * Construction packs the face textures and the box into a single sprite state and hands it to the
 * sprite block base. The chained setters then add hand digging and a fallback script, which is
 * passed on when the block's designer is initialized.
 */
#include "blocks/BasicBlock.h"

#include "blocks/BlockSpriteDesigner.h"
#include "core/Sound.h"

namespace {

std::vector<SpriteBlock::Sprite> oneState(const std::array<std::string, 6>& faces, BoundingBox<int> box) {
    SpriteBlock::Sprite state;
    state.faceTextures = faces;
    state.boxes.push_back(box);
    state.name = "default";
    return {state};
}

} // namespace

BasicBlock::BasicBlock(std::string name, std::string displayName, float hardness, const std::string& texture,
                       BoundingBox<int> box)
    : BasicBlock(std::move(name), std::move(displayName), hardness,
                 std::array<std::string, 6>{texture, texture, texture, texture, texture, texture}, box, texture) {}

BasicBlock::BasicBlock(std::string name, std::string displayName, float hardness,
                       const std::array<std::string, 6>& faceTextures, BoundingBox<int> box,
                       const std::string& iconTexture)
    : SpriteBlock(std::move(name), std::move(displayName), hardness,
                  iconTexture.empty() ? faceTextures[Side::South.asNumber()] : iconTexture, oneState(faceTextures, box)) {
    // Runs after the base constructors, so it replaces whatever breaking sound the name rule
    // chose; a setter chained later still wins.
    withBreakingSound(Sound::rockBreak);
}

// Sets flag and pointer together, since getManualDiggingSound dereferences the pointer whenever
// the flag is set. The sound is not owned and must outlive the block.
BasicBlock& BasicBlock::digManually(Sound& sound) {
    manualDig = true;
    manualDiggingSound = &sound;
    return *this;
}

BasicBlock& BasicBlock::withFallbackScript(std::string scriptName) {
    fallbackScript = std::move(scriptName);
    return *this;
}

bool BasicBlock::canManuallyDig() {
    return manualDig;
}

Sound& BasicBlock::getManualDiggingSound() {
    return manualDig ? *manualDiggingSound : Sound::NONE;
}

void BasicBlock::onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine&) {
    if (!fallbackScript.empty()) designer.useFallbackScript(fallbackScript);
}
