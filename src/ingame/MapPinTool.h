#pragma once
// A left click on the map opens a small dialog at the pointer: a preview of
// the new pin in a fresh random colour and a field for its name; Enter or the
// accept button places the pin at the clicked block.
#include <string>

#include "core/RGBABytes.h"
#include "ingame/MapTool.h"

class MapPinTool final : public MapTool {
public:
    static MapPinTool instance;

    Material& getIcon() override;
    std::string getName() override { return "Place pin"; }
    void onMouseDown(MapView&, uint8_t, glm::ivec2) override {}
    void onMouseUp(MapView& view, uint8_t button, glm::ivec2 mouse) override;
    void onMouseMoved(MapView&, glm::ivec2) override {}
    IEquipment::MapLevel getRequiredMapLevel() override { return IEquipment::MapLevel::Paper; }

    // A bright, saturated colour of a random hue, opaque; from the calling
    // thread's generator.
    static RGBABytes randomPinColor();
    // The colour of brightness v, saturation s and hue h (each in [0, 1)).
    static RGBABytes pinColor(float v, float s, float h);

    // The dialog's name and colour, shared by every use of the tool.
    std::string name;
    RGBABytes color{};
};
