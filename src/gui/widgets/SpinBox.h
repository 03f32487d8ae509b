/*
 * The two buttons write the bound value directly, while a typed entry lives in editText and is
 * parsed only when it ends. The editing flag selects which of two boxes the middle Builder makes,
 * and a second Builder with nothing to show watches the global focus to notice that an entry was
 * left. Enter and a focus change both lead to applyEdit, which clears editingField so that the
 * same entry is not applied again. Either way of changing the value ends in changed(), after the
 * write.
 */
#pragma once
// A number between a minus and a plus button that step it by one within
// [minimum, maximum]. Clicking the number turns it into a text field; Enter,
// or the focus moving anywhere else, ends the entry: a whole decimal number
// of the type is clamped into the range and stored, any other text dropped.
#include <charconv>
#include <functional>
#include <string>

#include "core/Format.h"
#include "core/Log.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/CompoundWidget.h"
#include "gui/Frame.h"
#include "gui/MenuButton.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/TextField.h"
#include "render/Material.h"

template <typename T>
class SpinBox : public CompoundWidget {
public:
    // Keeps a pointer to the value, which must outlive the widget. The lambdas capture this, so
    // the widget must also stay at its address.
    SpinBox(T& value, T minimum, T maximum, std::function<void()> onChange)
        : target(&value), minimum(minimum), maximum(maximum), onChange(std::move(onChange)) {
        // Reads the predicate at call time, so one set later through enabledIf still governs the
        // buttons built here.
        auto isEnabled = [this] { return enabled(); };
        addChildren(new Row(
            (new Button("", [this] { step(-1); }))
                ->withIcon(Material::sub)
                ->withFaceColor(Color::negativeStat)
                ->enabledIf(isEnabled),
            new Builder<bool>(editing, [this](bool isEditing) { return isEditing ? makeEditingBox() : makeViewingBox(); }),
            new Builder<Widget*>([] { return Widget::focused; },
                                 [this](Widget* now) -> Widget* {
                                     // A null editingField means no entry is open, so ordinary
                                     // focus changes elsewhere do nothing.
                                     if (editingField && now != editingField) applyEdit();
                                     return new Panel({0, 0}, {0, 0, 0, 0});
                                 }),
            (new Button("", [this] { step(1); }))
                ->withIcon(Material::add)
                ->withFaceColor(Color::positiveStat)
                ->enabledIf(isEnabled)));
    }

    SpinBox* enabledIf(std::function<bool()> predicate) {
        enabled = std::move(predicate);
        return this;
    }

    bool isEditing() const { return editing; }
    const T* getTarget() const { return target; }
    T getMinimum() const { return minimum; }
    T getMaximum() const { return maximum; }
    bool isEnabled() const { return enabled(); }

private:
    // The bound is tested before the arithmetic, so a uint8_t at a maximum of 255 stays there and
    // does not wrap to 0. The test is for equality, so the value has to start within the range.
    void step(int direction) {
        if (direction < 0 ? *target == minimum : *target == maximum) return;
        *target = direction < 0 ? static_cast<T>(*target - 1) : static_cast<T>(*target + 1);
        changed();
    }
    void changed() {
        if (!onChange) crash("SpinBox without a change callback.");
        onChange();
    }

    Widget* makeViewingBox() {
        auto* button = new MenuButton(new Center(new Builder<T>(*target,
                                                                [](T v) -> Widget* {
                                                                    return new Column(new Panel({30, 0}, {0, 0, 0, 0}),
                                                                                      new Center(new Label(
                                                                                          formatString("$+", v),
                                                                                          {1, 1, 1, 1})));
                                                                })),
                                      [this] {
                                          if (!enabled()) return;
                                          editing = true;
                                          // The field opens on the current value, and leaving it
                                          // untouched parses back to the same number.
                                          editText = formatString("$+", *target);
                                      });
        button->enabledIf([this] { return enabled(); })->withoutClosingPopup();
        return (new Frame(glm::vec4(0, 0, 0, 1), button))->withMargin(0);
    }
    Widget* makeEditingBox() {
        auto* field = (new TextField(editText, [this] { applyEdit(); }, false))->withMinWidth(32);
        // Focus and editingField name the same field before the focus watcher looks again;
        // otherwise it would end the entry at once.
        Widget::focused = field;
        field->selectAll();
        editingField = field;
        return field;
    }
    // With an int range of 1 to 64, "500" is stored as 64, while "12x" fails the end test and a
    // number too large for int fails with an error, so both leave the value alone. Text that
    // yields the current value does not run the callback.
    void applyEdit() {
        T parsed{};
        const char* first = editText.data();
        const char* last = first + editText.size();
        auto [end, error] = std::from_chars(first, last, parsed);
        if (!editText.empty() && error == std::errc() && end == last) {
            if (parsed < minimum) parsed = minimum;
            if (parsed > maximum) parsed = maximum;
            if (parsed != *target) {
                *target = parsed;
                changed();
            }
        }
        editing = false;
        editingField = nullptr;
    }

    T* target;
    T minimum;
    T maximum;
    std::function<void()> onChange;
    std::function<bool()> enabled = [] { return true; };
    bool editing = false;
    // A member because the text field edits it by reference and applyEdit reads it from here.
    std::string editText;
    // Null outside an entry. It is only compared with the focus, never dereferenced.
    Widget* editingField = nullptr;
};
