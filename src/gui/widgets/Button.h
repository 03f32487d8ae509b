#pragma once
// The push button: a coloured face with a caption and/or an icon that sinks
// by a pixel while pressed, and fades between its looks. It acts on the
// release of the left button inside it, or of Return, Space or keypad Enter
// while it has the focus, playing the click sound.
#include <functional>
#include <optional>
#include <string>

#include <glm/vec4.hpp>

#include "gui/StandardLerping.h"
#include "gui/Widget.h"

class Button : public Widget {
public:
    Button(std::string caption, std::function<void()> action);

    Button* withFaceColor(glm::vec4 color);
    Button* withFaceColor(std::function<glm::vec4()> color);
    Button* enabledIf(std::function<bool()> enabled);
    Button* withIcon(Material& icon);
    Button* withToolTip(std::string toolTip);
    // A minimum width the button never falls below; none restores the natural width.
    Button* withFixedMinWidth(std::optional<int> width);

    const std::string& getCaption() const { return caption; }
    Material* getIcon() const { return icon; }
    std::string getToolTip() const { return toolTip.value_or(""); }
    bool isEnabled() const { return enabled(); }

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;
    void onMouseUp(uint8_t button) override;
    void onMouseDown(uint8_t button) override;
    void onKeyUp(uint32_t keycode) override;
    // Only while enabled.
    void getInternalTabOrder(std::vector<Widget*>& order) override;

private:
    int contentWidth() const;
    void activate();

    std::string caption;
    std::function<void()> action;
    bool pressedByMouse = false;
    std::optional<std::string> toolTip;
    std::function<glm::vec4()> faceColor;
    std::function<bool()> enabled = [] { return true; };
    Material* icon = nullptr;
    StandardLerping<glm::vec4> faceFade;
    StandardLerping<glm::vec4> outlineFade;
    std::optional<int> fixedMinWidth;
};
