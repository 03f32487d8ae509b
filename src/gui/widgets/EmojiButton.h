#pragma once
// The small button beside the chat line: a left click opens a picker of every
// emoji the generic font can draw, six to a row in a scrolling grid; each
// choice appends the emoji to the end of the caller's text (the unsent chat
// line) and leaves the picker open.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "gui/StandardLerping.h"
#include "gui/Widget.h"

class MenuButton;

class EmojiButton : public Widget {
public:
    static constexpr int cellsPerRow = 6;

    // The text must outlive the button and its picker.
    explicit EmojiButton(std::string& target) : target(target) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {14, 14}; }
    void onMouseUp(uint8_t button) override;

    // One picker cell: the emoji in white, appending it to the text when chosen.
    MenuButton* makeEmojiCell(uint64_t codePoint);
    // The font's emoji code points, ascending.
    static std::vector<uint64_t> listFontEmoji();

private:
    std::string& target;
    StandardLerping<glm::vec4> backgroundFade;
};
