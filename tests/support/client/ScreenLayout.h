#pragma once
// Where the client's screens draw what, computed in this process with the
// generated asset tree, for window tests that check a screenshot and click
// on the window. It uses plain types only, so that tests which include X11
// (whose Display and Window names clash with the engine's) can use it.
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace testutil {

struct ScreenLayout {
    struct Text {
        std::string text;
        glm::ivec2 position; // GUI pixels
        glm::ivec2 size;
        glm::vec4 color;
    };
    struct Box {
        glm::ivec2 position;
        glm::ivec2 size;
        glm::vec4 color;
    };
    // An image drawn at its own size: its place and its frames' RGBA pixels.
    struct Image {
        glm::ivec2 position;
        glm::ivec2 size;
        std::vector<std::vector<uint8_t>> frames;
    };

    std::vector<Text> texts;
    std::vector<Box> solids;
    std::optional<Image> logo;

    std::optional<Text> find(const std::string& text) const;
    // The smallest solid rectangle around the point.
    std::optional<Box> solidAround(glm::ivec2 point) const;
};

enum class ShownScreen { MainMenu, Credits };

// What the screen draws at the GUI size, its fonts and images read from the
// generated asset tree (loaded once per process).
ScreenLayout layoutOf(ShownScreen screen, glm::ivec2 guiSize);

// The mouse cursor of the widget screens as drawn for the mouse at the GUI
// position (its hot point is its top-left pixel).
ScreenLayout::Image cursorAt(glm::ivec2 position);

} // namespace testutil
