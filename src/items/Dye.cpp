/*
 * Turns a block's name into that of its dyed variant and swaps the block in the world. Plain
 * blocks go through a pattern table; in other names a colour word is replaced, and the result must
 * be a registered block. Getting the same name back means there is nothing to dye, and onUse then
 * stops before it spends the item.
 */
#include "items/Dye.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "items/ItemStack.h"

// getDyedBlockName tries these words in this order. The search is case-sensitive: "red" is not
// found in "darkRed", but it is in "redOrange".
const std::vector<std::string> Dye::colorNames = {
    "blue",     "red",       "green",  "lime",    "darkGreen", "yellowGreen", "yellow",     "brown", "black",
    "magenta",  "cyan",      "lightRed", "lightYellow", "coral", "orange",    "darkYellow", "teal",  "darkBlue",
    "pink",     "darkPink",  "redOrange", "darkRed", "darkBrown", "violet",   "purple",     "white",
};

// Has the same 26 keys as colorNames, so a colour added to one belongs in the other too.
const std::unordered_map<std::string, std::string> Dye::colorDisplayNames = {
    {"blue", "Blue"},           {"red", "Red"},           {"green", "Green"},         {"lime", "Lime"},
    {"darkGreen", "Dark Green"}, {"yellowGreen", "Yellow-green"}, {"yellow", "Yellow"}, {"brown", "Brown"},
    {"black", "Black"},         {"magenta", "Magenta"},   {"cyan", "Cyan"},           {"lightRed", "Light Red"},
    {"lightYellow", "Light Yellow"}, {"coral", "Coral"},  {"orange", "Orange"},       {"darkYellow", "Dark Yellow"},
    {"teal", "Teal"},           {"darkBlue", "Dark Blue"}, {"pink", "Pink"},          {"darkPink", "Dark Pink"},
    {"redOrange", "Red-orange"}, {"darkRed", "Dark Red"}, {"darkBrown", "Dark Brown"}, {"violet", "Violet"},
    {"purple", "Purple"},       {"white", "White"},
};

namespace dye_names {

// The plain blocks and the patterns of their dyed variants.
const std::unordered_map<std::string, const char*>& basePatterns() {
    // Built on the first call and shared afterwards. The $+ marks where the colour goes:
    // "main:clay" with "teal" gives "main:tealClay".
    static const std::unordered_map<std::string, const char*> patterns = {
        {"main:glass", "main:$+Glass"},
        {"main:glassSlab", "main:$+GlassSlab"},
        {"main:glassStairs", "main:$+GlassStairs"},
        {"main:clay", "main:$+Clay"},
        {"main:claySlab", "main:$+ClaySlab"},
        {"main:clayStairs", "main:$+ClayStairs"},
        {"main:bricks", "main:$+Bricks"},
        {"main:bricksSlab", "main:$+BricksSlab"},
        {"main:bricksStairs", "main:$+BricksStairs"},
        {"main:planks", "main:$+Planks"},
        {"main:planksSlab", "main:$+PlanksSlab"},
        {"main:planksStairs", "main:$+PlanksStairs"},
        {"main:woodenPole", "main:$+WoodenPole"},
    };
    return patterns;
}

} // namespace dye_names

Dye::Dye(std::string name, std::string color, std::string displayName, std::string icon)
    : BasicItem(std::move(name), std::move(displayName), std::move(icon)), color(std::move(color)) {}

std::string Dye::getDyedBlockName(const std::string& blockName) const {
    const auto& patterns = dye_names::basePatterns();
    if (auto found = patterns.find(blockName); found != patterns.end())
        return formatString(found->second, color);
    for (const std::string& word : colorNames) {
        size_t at = blockName.find(word);
        if (at == std::string::npos)
            continue;
        std::string candidate = blockName;
        candidate.replace(at, word.size(), color);
        // Both tests let the loop go on to a longer colour word. For "main:redOrangeGlass" and a
        // blue dye, "red" gives the unregistered "main:blueOrangeGlass", and the later "redOrange"
        // gives "main:blueGlass". With a red dye, "red" changes nothing and "redOrange" gives
        // "main:redGlass".
        if (candidate != blockName && blockRegistry.isValidBlock(candidate))
            return candidate;
    }
    return blockName;
}

void Dye::onUse(LocalWorld& world, IWorldActor&, ItemStack& stack, const glm::vec<3, cint<int>>& position,
                Side) const {
    Block* block = world.getBlockAt(position);
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    if (!block || !meta)
        return;
    std::string dyed = getDyedBlockName(block->getName());
    // Covers blocks that cannot be dyed as well as those already in this colour.
    if (dyed == block->getName())
        return;
    stack.extractOne();
    world.setBlockAt(position, dyed, *meta, true);
    world.playSound(Sound::paint, position, glm::vec3(0.0f));
}
