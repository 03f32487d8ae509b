/*
 * The drag state lives in the one shared instance, not in the view, so a drag begun by a press is
 * carried on by whichever move events reach the tool.
 */
#pragma once
// Dragging with the left button moves the map under the pointer.
#include "ingame/MapTool.h"

class MapPanTool final : public MapTool {
public:
    static MapPanTool instance;

    Material& getIcon() override;
    std::string getName() override { return "Pan"; }
    void onMouseDown(MapView& view, uint8_t button, glm::ivec2 mouse) override;
    void onMouseUp(MapView& view, uint8_t button, glm::ivec2 mouse) override;
    void onMouseMoved(MapView& view, glm::ivec2 mouse) override;
    IEquipment::MapLevel getRequiredMapLevel() override { return IEquipment::MapLevel::Carved; }

    bool isDragging() const { return dragging; }

private:
    bool dragging = false;
    // Both are set on a left press and are read only while dragging is true.
    glm::ivec2 dragStart{0, 0};
    glm::ivec2 offsetAtStart{0, 0};
};
