/*
 * Lines up a text field and a clear button in one row, both working on the caller's string. The
 * button keeps a reference to that string and a pointer to the field, so both must exist whenever
 * it is clicked.
 */
#include "gui/widgets/SearchBar.h"

#include "gui/Color.h"
#include "gui/Row.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/TextField.h"
#include "render/Material.h"

SearchBar::SearchBar(std::string& query) {
    TextField* field = (new TextField(query, [] {}, false))->withPlaceholder("Search...")->withAutoSelect();
    Button* clear = (new Button("",
                                [&query, field] {
                                    query.clear();
                                    field->focus();
                                }))
                        ->withIcon(Material::reset)
                        ->withFaceColor(Color::reset)
                        ->withToolTip("Clear");
    addChildren(new Row(WithProportion<1>{}, field, clear));
}
