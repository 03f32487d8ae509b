#pragma once
// What a click on the map does: the map view hands its mouse events to the
// active tool. Each tool is one static instance that lives for the whole run.
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "items/IEquipment.h"

class Material;
class MapView;

class MapTool {
public:
    virtual Material& getIcon() = 0;
    // Shown as the tool's tool tip.
    virtual std::string getName() = 0;
    // mouse is the position inside the view, GUI pixels; button 1 is the left one.
    virtual void onMouseDown(MapView& view, uint8_t button, glm::ivec2 mouse) = 0;
    virtual void onMouseUp(MapView& view, uint8_t button, glm::ivec2 mouse) = 0;
    // Every move, inside the view or not.
    virtual void onMouseMoved(MapView& view, glm::ivec2 mouse) = 0;
    // The lowest map level at which the tool is offered.
    virtual IEquipment::MapLevel getRequiredMapLevel() = 0;

protected:
    // Tools are never deleted through this interface.
    ~MapTool() = default;
};
