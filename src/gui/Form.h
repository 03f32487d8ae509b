#pragma once
// A dialog frame: a centred title on a section background, the body in a
// framed area taking the remaining height, and a row of buttons (or other
// widgets, with proportion markers) at the bottom.
#include <string>

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/CompoundWidget.h"
#include "gui/Frame.h"
#include "gui/Row.h"
#include "gui/widgets/Label.h"

class Form : public CompoundWidget {
public:
    template <typename... Args>
    Form(const std::string& title, Widget* body, Args... bottom)
        : CompoundWidget(buildForm(new Label(title, {1, 1, 1, 1}), body, std::move(bottom)...)) {}
    template <typename... Args>
    Form(Widget* title, Widget* body, Args... bottom)
        : CompoundWidget(buildForm(title, body, std::move(bottom)...)) {}

    // The form's column: title bar, body (proportion 1), bottom row, whose
    // buttons sharing its width each keep at least their minimum.
    template <typename... Args>
    static Widget* buildForm(Widget* title, Widget* body, Args... bottom) {
        return new Column(new Center((new Frame(Color::sectionBackground, title))->withMargin(2)),
                          Layout::WithProportion<1>{}, (new Frame(Color::sectionBackground, body))->withMargin(2),
                          (new Row(std::move(bottom)...))->keepingMinimums());
    }
};
