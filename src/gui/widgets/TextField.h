#pragma once
// The one-line text input. It edits a string its owner keeps (the owner sees
// every edit at once and may change the string itself). Text is UTF-8: every
// position is a byte offset on a character boundary and the caret moves by
// whole characters. Typed text arrives from the platform's text input while
// the field has the focus; Ctrl+A, C, X and V select all, copy, cut and paste.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <glm/vec4.hpp>

#include "gui/StandardLerping.h"
#include "gui/Widget.h"

class TextField : public Widget {
public:
    // A masked field shows every character as a dot and refuses copy and cut.
    TextField(std::string& text, std::function<void()> onEnter, bool masked);

    // Runs after every edit.
    TextField* withChangedCallback(std::function<void()> callback);
    TextField* withMinWidth(int width);
    // The first click into the field while it is not focused selects everything.
    TextField* withAutoSelect();
    // Shown in grey while the text is empty.
    TextField* withPlaceholder(std::string placeholder);
    void selectAll();

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;
    void onMouseMoved(glm::ivec2 pos) override;
    void onMouseUp(uint8_t button) override;
    void onMouseDown(uint8_t button) override;
    void onKeyDown(uint32_t keycode) override;
    void onKeyUp(uint32_t keycode) override;
    bool isTextInput() override { return true; }
    void onTextInput(std::string text) override;
    void getInternalTabOrder(std::vector<Widget*>& order) override;

    size_t getSelectionStart() const { return selectionStart; }
    size_t getSelectionEnd() const { return selectionEnd; }

protected:
    // The text becomes the line and the caret goes to its end; no callback runs.
    void load(const std::string& line);

    std::string& text;
    std::function<void()> changedCallback = [] {};

private:
    struct ShiftDragStatus {
        size_t anchor;
        size_t moving;
    };

    // The owner may have shortened the text since the last event.
    void clampSelection();
    void insert(const std::string& inserted);
    void backspace();
    std::string getSelectedText() const;
    // A position in widget pixels to the byte offset of the nearest character edge.
    size_t getPosByX(int x) const;
    void updateFromShiftDrag();

    size_t selectionStart;
    size_t selectionEnd;
    std::optional<size_t> mouseSelection; // the anchor, from a press until the release
    std::optional<ShiftDragStatus> shiftDrag;
    std::string placeholder;
    StandardLerping<glm::vec4> outlineFade;
    uint32_t caretReferenceTime = 0;
    std::function<void()> onEnter;
    bool masked;
    int minWidth = 70;
    bool autoSelect = false;
    bool focusedAtPress = false;
};
