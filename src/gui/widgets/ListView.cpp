/*
 * Puts the rows that are not null into frames and hands the finished list to one column as its
 * content.
 */
#include "gui/widgets/ListView.h"

#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Frame.h"

ListView::ListView(std::vector<Widget*> rows) {
    std::vector<Widget*> cells;
    int parity = 0;
    for (Widget* row : rows) {
        if (!row) continue;
        cells.push_back(new Frame(parity % 2 == 1 ? Color::tableRowOdd : Color::tableRowEven, row));
        ++parity;
    }
    addChildren(new Column(cells));
}
