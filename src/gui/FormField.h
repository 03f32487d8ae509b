#pragma once
// One labelled input of a form: the label, the editor and below it a message
// line in the error colour. The message is asked for again exactly when the
// edited value changes (the editor was built on the same variable).
#include <functional>
#include <string>

#include "gui/Builder.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/CompoundWidget.h"
#include "gui/Margin.h"
#include "gui/Panel.h"
#include "gui/widgets/Label.h"

class FormField : public CompoundWidget {
public:
    template <typename T>
    FormField(const std::string& label, T& value, Widget* editor, std::function<std::string()> error)
        : CompoundWidget(new Margin<0, 2, 0, 2>(new Column(
              new Label(label, {1, 1, 1, 1}), new Panel({0, 1}, {0, 0, 0, 0}), editor, new Panel({0, 1}, {0, 0, 0, 0}),
              new Builder<T>(value, [error](T) -> Widget* { return new Label(error(), Color::error); })))) {}
};
