#pragma once
// The parts of the asset tree, each written by its own generator function.
#include <string>

class AssetTree;

void generateFonts(AssetTree& tree, const std::string& unifontPath);
void generateIcons(AssetTree& tree);          // images/*.png
void generateScenery(AssetTree& tree);        // logo.png, animations/, cubemaps/
void generateSounds(AssetTree& tree);         // sounds/*.wav
void generateSprites(AssetTree& tree);        // sprites/*.vsp
void generateBlockTextures(AssetTree& tree);  // blocktex/*.png, blocklm/*.png, blockrefract/*.png
void generateBlockDesigns(AssetTree& tree);   // scripts/blockDesign.lua, spritegen/*.lua, blocksprites/*
void generateCredits(AssetTree& tree);        // credits/*.txt
void generateEncyclopedia(AssetTree& tree);   // encyclopedia/articles/*.enc
