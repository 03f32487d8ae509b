#pragma once
// How many window pixels one GUI pixel covers (the same number across and
// down), chosen from the window's size: the largest whole number, at most
// 4, at which every screen of the game fits, but never less than 2 (a window
// too small for even that scrolls the screen instead).
#include <glm/vec2.hpp>

class GuiScale {
public:
    static constexpr int largest = 4;
    static constexpr int smallest = 2;
    // The GUI pixels the largest screens of the game need: the inventory
    // with a machine panel beside it (as high as every inventory screen)
    // and the credits (the widest, for the lines of the licence texts).
    static constexpr glm::ivec2 neededSize{451, 241};

    // The scale for a window of the size, in window pixels.
    static int forWindow(glm::ivec2 windowSize);
    // The window's size in whole GUI pixels at the scale; a part of a GUI
    // pixel at the right or bottom edge is left out.
    static glm::ivec2 guiSize(glm::ivec2 windowSize, int scale);
};
