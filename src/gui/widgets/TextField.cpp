/*
 * Edits the owner's string in place, with a selection held as two byte offsets that coincide when
 * there is only a caret. Because the owner may change the string between events, handlers that use
 * the offsets clamp them first. Typing and pasting go through insert, deleting and cutting through
 * backspace, and both run the changed callback last. Mouse and Shift selection each remember a
 * fixed anchor apart from the ordered offsets, so the moving end can cross it.
 */
#include "gui/widgets/TextField.h"

#include <algorithm>

#include "core/Clipboard.h"
#include "core/Sound.h"
#include "core/Utf8.h"
#include "gui/Color.h"
#include "platform/Sdl.h"
#include "platform/SdlKeycodes.h"
#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"

namespace {

constexpr uint64_t MaskGlyph = 0x25CF;

bool ctrlHeld() { return sdl::isKeyHeld(SDL_SCANCODE_LCTRL) || sdl::isKeyHeld(SDL_SCANCODE_RCTRL); }
bool shiftHeld() { return sdl::isKeyHeld(SDL_SCANCODE_LSHIFT) || sdl::isKeyHeld(SDL_SCANCODE_RSHIFT); }
uint32_t ticks() { return static_cast<uint32_t>(sdl::getTicks()); }

} // namespace

// Holds a reference, so the string must outlive the field. The caret starts at the end of the
// text.
TextField::TextField(std::string& text, std::function<void()> onEnter, bool masked)
    : text(text), selectionStart(text.size()), selectionEnd(text.size()), onEnter(std::move(onEnter)), masked(masked) {}

TextField* TextField::withChangedCallback(std::function<void()> callback) {
    changedCallback = std::move(callback);
    return this;
}

TextField* TextField::withMinWidth(int width) {
    minWidth = width;
    return this;
}

TextField* TextField::withAutoSelect() {
    autoSelect = true;
    return this;
}

TextField* TextField::withPlaceholder(std::string newPlaceholder) {
    placeholder = std::move(newPlaceholder);
    return this;
}

// Changes only the selection, so the changed callback does not run.
void TextField::selectAll() {
    selectionStart = 0;
    selectionEnd = text.size();
}

void TextField::load(const std::string& line) {
    text = line;
    selectionStart = selectionEnd = text.size();
}

// Without this, an offset beyond a shortened text would make substr throw. The mouse anchor is not
// covered here; onMouseMoved clamps it itself.
void TextField::clampSelection() {
    selectionStart = std::min(selectionStart, text.size());
    selectionEnd = std::min(selectionEnd, text.size());
    if (shiftDrag) {
        shiftDrag->anchor = std::min(shiftDrag->anchor, text.size());
        shiftDrag->moving = std::min(shiftDrag->moving, text.size());
    }
}

// Replaces the selection, or inserts at the caret when there is none: "abcd" with 1 to 3 selected
// and "X" inserted becomes "aXd" with the caret at 2.
void TextField::insert(const std::string& inserted) {
    text = text.substr(0, selectionStart) + inserted + text.substr(selectionEnd);
    selectionStart = selectionEnd = selectionStart + inserted.size();
    changedCallback();
}

void TextField::backspace() {
    if (selectionStart != selectionEnd) {
        text.erase(selectionStart, selectionEnd - selectionStart);
        selectionEnd = selectionStart;
        changedCallback();
    } else if (selectionStart > 0) {
        // Steps back a whole character: with the caret after a two-byte "é" at offset 2, previous
        // becomes 0 and both bytes go. At the start of the text nothing is erased and no callback
        // runs.
        size_t previous = selectionStart;
        utf8move(text, previous, -1);
        text.erase(previous, selectionStart - previous);
        selectionStart = selectionEnd = previous;
        changedCallback();
    }
}

std::string TextField::getSelectedText() const { return text.substr(selectionStart, selectionEnd - selectionStart); }

size_t TextField::getPosByX(int x) const {
    const Font& font = Font::generic;
    // The text is drawn two pixels in from the left edge.
    const int target = x - 2;
    size_t result = text.size();
    int offset = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const uint64_t c = utf8read(text, pos);
        if (c == '\n') {
            offset = 0;
        } else if (c == 7) {
            // A colour code takes no width; one cut short ends the text as drawn.
            if (pos + 6 >= text.size()) break;
            pos += 6;
        } else {
            // A masked field has to be measured by the dot it draws, not by the hidden character.
            const int width = font.getGlyph(masked ? MaskGlyph : c).width;
            // For a glyph 5 wide, the first two pixel columns choose the offset before it and the
            // rest the offset after it. A point beyond the last glyph matches none and keeps the
            // end of the text.
            if (offset <= target && target <= offset + width) result = target - offset >= width / 2 ? pos : start;
            offset += width + 1;
        }
    }
    return result;
}

// Call only while a Shift selection is active. Sorting the two ends keeps selectionStart at or
// before selectionEnd, which the erase and substr calls rely on.
void TextField::updateFromShiftDrag() {
    selectionStart = std::min(shiftDrag->anchor, shiftDrag->moving);
    selectionEnd = std::max(shiftDrag->anchor, shiftDrag->moving);
}

void TextField::onTextInput(std::string typed) {
    clampSelection();
    insert(typed);
}

void TextField::onKeyDown(uint32_t keycode) {
    clampSelection();
    const bool ctrl = ctrlHeld(), shift = shiftHeld();
    switch (keycode) {
    case KeyBackspace:
        if (!text.empty()) backspace();
        break;
    case KeyReturn: onEnter(); break;
    case KeyLeft:
    case KeyRight: {
        const int direction = keycode == KeyLeft ? -1 : 1;
        // From a caret at 3 in plain ASCII text, Shift+Right twice selects 3 to 5; three times
        // Shift+Left then moves the free end to 2 and selects 2 to 3, as the anchor stays put.
        if (shift) {
            if (!shiftDrag) {
                size_t from = direction < 0 ? selectionStart : selectionEnd;
                shiftDrag = ShiftDragStatus{from, from};
            }
            utf8move(text, shiftDrag->moving, direction);
            updateFromShiftDrag();
        } else if (selectionStart == selectionEnd) {
            utf8move(text, selectionStart, direction);
            selectionEnd = selectionStart;
        } else if (direction < 0) {
            // Without Shift, an arrow first collapses a selection to its edge and moves no
            // further: 3 to 6 becomes 3 on Left and 6 on Right.
            selectionEnd = selectionStart;
        } else {
            selectionStart = selectionEnd;
        }
        break;
    }
    case KeyA:
        if (ctrl) selectAll();
        break;
    case KeyC:
        if (ctrl && !masked && selectionStart != selectionEnd) Clipboard::put(getSelectedText());
        break;
    case KeyV:
        if (ctrl && Clipboard::hasText()) insert(Clipboard::get());
        break;
    case KeyX:
        if (ctrl && !masked && selectionStart != selectionEnd) {
            Clipboard::put(getSelectedText());
            // The selection is known to be non-empty here, so this removes exactly what was copied
            // and runs the changed callback.
            backspace();
        }
        break;
    default: break;
    }
}

void TextField::onKeyUp(uint32_t keycode) {
    // The selection itself stays; the next Shift+arrow takes a new anchor from it.
    if (keycode == KeyLeftShift || keycode == KeyRightShift) shiftDrag.reset();
}

void TextField::onMouseDown(uint8_t button) {
    if (!isMouseInside()) return;
    clampSelection();
    // Noted before the base class handles the press, so the release can still tell whether the
    // field had the focus beforehand.
    focusedAtPress = isFocused();
    Widget::onMouseDown(button);
    Sound::select.play();
    // Restarts the blink so that the caret is visible right after a click.
    caretReferenceTime = ticks();
    selectionStart = selectionEnd = getPosByX(mousePos.x);
    mouseSelection = selectionStart;
}

void TextField::onMouseMoved(glm::ivec2 pos) {
    Widget::onMouseMoved(pos);
    if (!mouseSelection) return;
    clampSelection();
    // A drag never selects everything on release.
    focusedAtPress = true;
    // The anchor comes from the press, since selectionStart and selectionEnd are reordered when
    // the pointer crosses it.
    const size_t anchor = std::min(*mouseSelection, text.size()), here = getPosByX(pos.x);
    selectionStart = std::min(anchor, here);
    selectionEnd = std::max(anchor, here);
}

void TextField::onMouseUp(uint8_t button) {
    // Done even when the button is released outside; otherwise later pointer moves would go on
    // selecting.
    mouseSelection.reset();
    if (isMouseInside() && !focusedAtPress && autoSelect) selectAll();
    Widget::onMouseUp(button);
}

void TextField::getInternalTabOrder(std::vector<Widget*>& order) { order.push_back(this); }

glm::ivec2 TextField::getMinSize() { return {minWidth, 14}; }

void TextField::draw(GuiPainter& ctx) {
    clampSelection();
    const int w = currentSize.x, h = currentSize.y;
    if (isMouseInside()) setCursor(Material::textCursor, {2, 4});

    GuiPainter::color = outlineFade.sample(isFocused() ? glm::vec4(1, 1, 1, 1) : Color::faded);
    ctx.drawRect(0, 0, w, h);
    GuiPainter::color = glm::vec4(0, 0, 0, 1);
    ctx.drawRect(1, 1, w - 2, h - 2);

    // Widths of the text before each end, measured with the same masking as the drawing. Drawing
    // adds the two-pixel inset.
    const int x0 = TextLayout::measure(Font::generic, text.substr(0, selectionStart), masked).x;
    const int x1 = TextLayout::measure(Font::generic, text.substr(0, selectionEnd), masked).x;
    if (selectionStart != selectionEnd) {
        GuiPainter::color = Color::selection;
        ctx.drawRect(x0 + 2, 2, x1 - x0 + 1, h - 4);
    }

    // Centres a height of 7: at the minimum height of 14 the text starts at 3.
    const int textY = (h - 7) / 2;
    if (text.empty()) {
        GuiPainter::color = Color::faded;
        ctx.drawText(Font::generic, 2, textY, placeholder);
    } else {
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        ctx.drawText(Font::generic, 2, textY, text, masked);
    }

    // Shows for 500 ms from the last click, hides for 500 ms, and so on.
    if (isFocused() && selectionStart == selectionEnd && (ticks() - caretReferenceTime) / 500 % 2 == 0) {
        GuiPainter::color = Color::textInput;
        ctx.drawRect(x0 + 2, 2, 1, h - 4);
    }
}
