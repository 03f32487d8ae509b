#pragma once
// The creation form of flat worlds: the layers, edited both as a theme code
// (with preset themes) and as a list of layers over an endless bottom block.
// Every change of the text or the theme parses the code (the layers change
// only when it is valid); every change in the list writes the code anew.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "ingame/WorldTypeCreationForm.h"
#include "worldgen/FlatWorldGenerator.h"

class FlatWorldCreationForm : public WorldTypeCreationForm {
public:
    FlatWorldCreationForm();

    // Flat settings with the current layers and bottom block (those of the
    // last valid code while the text is invalid).
    std::shared_ptr<WorldTypeSettings> makeSettings() override;
    bool isAcceptable() override { return true; }

    void parseThemeCode();
    void generateThemeCode();

    std::string themeCode = "main:grass*1;main:dirt*15;main:stone";
    bool themeCodeValid = true;
    // A list: the editor's widgets hold references to the layers, which must
    // stay where they are while other layers come and go.
    std::list<FlatWorldGenerator::LayerSpec> layers;
    std::string bottomBlock;

private:
    Widget* makeLayerEditor();

    // Moves whenever a layer is added or removed or the list is replaced: the
    // layer editor is made anew from the list as it is then.
    uint64_t layerListVersion = 0;
};
