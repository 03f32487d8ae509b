#pragma once
// Services only the graphical client has, reached from code the server and the
// developer tool share. The client fills them in when its session is
// constructed; elsewhere they stay empty and the callers skip them.

#include <cstdint>
#include <string>

#include <glm/vec4.hpp>

class ILightingStage;
class InventoryController;
class ToolTip;
class Widget;
struct BackpackExtraState;

struct ClientServices {
    // The start-up step that initialises the encyclopedia.
    void (*initEncyclopedia)() = nullptr;
    // The start-up steps that fill the usage help's processing sources and its providers.
    void (*initProcessUsage)() = nullptr;
    void (*initItemUsage)() = nullptr;
    // The lighting stage of the in-game world screen while it is the current
    // screen; null otherwise.
    ILightingStage* (*worldLighting)() = nullptr;
    // The panel of a backpack worn in an equipment slot: its icon, label and
    // colour, starting from the given ones, over the slots of the store group.
    Widget* (*backpackWidget)(InventoryController& controller, const std::string& storeName,
                              const BackpackExtraState& extra, uint32_t equipmentSlot) = nullptr;
    // Adds a line in a colour to a tool tip, for panels that describe stacks.
    void (*addToolTipLine)(ToolTip& toolTip, glm::vec4 color, const std::string& text) = nullptr;
    // Whether a popup of the GUI is open (a map tool's dialog, say).
    bool (*anyPopupsOpen)() = nullptr;
};

extern ClientServices clientServices;
