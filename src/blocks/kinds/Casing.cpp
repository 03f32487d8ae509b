#include "blocks/kinds/Casing.h"

#include "core/Format.h"

const char* const Casing::connectorNames[6] = {"blank",     "electricInput", "electricOutput",
                                               "data",      "fluidInput",    "fluidOutput"};

Casing::Casing(std::string name, std::string displayName, const std::string& material)
    : SpriteBlock(std::move(name), std::move(displayName), 60.0f, formatString("casing/$+/blank", material),
                  makeSprites(material)) {}

std::vector<SpriteBlock::Sprite> Casing::makeSprites(const std::string& material) {
    std::vector<Sprite> states;
    std::string blank = formatString("casing/$+/blank", material);
    for (int meta = 0; meta < 96; ++meta) {
        Sprite state;
        int kind = meta & 15, face = meta >> 4;
        if (kind < 6) {
            state.name = formatString("$+$+", connectorNames[kind], Side(face).name());
            state.faceTextures.fill(blank);
            state.faceTextures[face] = formatString("casing/$+/$+", material, connectorNames[kind]);
            state.boxes.emplace_back(0, 0, 0, 8, 8, 8);
        }
        states.push_back(std::move(state));
    }
    return states;
}

bool Casing::canManuallyDig() {
    return true;
}
