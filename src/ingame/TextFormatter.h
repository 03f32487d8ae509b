#pragma once
// Word wrapping for the document view: text and unbreakable widgets fed in
// reading order become lines no wider than the maximum width (an element
// wider than that gets a line of its own). Each line is a row of white
// labels and widgets centred on its middle line; `Lines` stacks the lines:
// a Column leaves them at the left, a Deck<Column, Center> centres each.
//
// Words end at blanks (byte 0x20 only). A run of blanks is one blank before
// the next word or widget, dropped where that starts a wrapped line and at
// the end. A colour code in a word holds until the next widget or line.
#include <string>
#include <string_view>
#include <vector>

#include "gui/Center.h"
#include "gui/Deck.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/Label.h"
#include "render/Font.h"
#include "render/TextLayout.h"

template <typename Lines>
class TextFormatter {
public:
    explicit TextFormatter(int maxWidth) : maxWidth(maxWidth) {}
    TextFormatter(const TextFormatter&) = delete;
    TextFormatter& operator=(const TextFormatter&) = delete;
    // Deletes what was collected and not built.
    ~TextFormatter() {
        for (Widget* widget : currentLine) delete widget;
        for (Widget* widget : lines) delete widget;
    }

    void addText(std::string_view text) {
        for (size_t at = 0; at < text.size();) {
            if (text[at] == ' ') {
                pendingSpace = true;
                ++at;
                continue;
            }
            size_t end = text.find(' ', at);
            if (end == std::string_view::npos) end = text.size();
            const std::string word(text.substr(at, end - at));
            at = end;
            const int lineWidth = getCurrentLineWidth();
            if (lineWidth != 0 && lineWidth + wordWidth(word) + spaceWidth() > maxWidth) {
                pendingSpace = false;
                flushLine();
                addWord(word);
            } else {
                writePendingSpace();
                pending += word;
            }
        }
    }

    // The widget is owned by the formatter from here on.
    void addWidget(Widget* widget) {
        const int lineWidth = getCurrentLineWidth();
        if (lineWidth != 0 && lineWidth + widget->getMinSize().x + spaceWidth() > maxWidth) {
            pendingSpace = false;
            flushLine();
        }
        addWord("");
        flushNextLabel();
        currentLine.push_back(widget);
    }

    // The lines under a transparent strut as wide as the maximum width.
    Widget* build() {
        flushLine();
        std::vector<Widget*> done;
        done.swap(lines);
        return new Lines(new Panel({maxWidth, 0}, {0, 0, 0, 0}), std::move(done));
    }

private:
    static int wordWidth(const std::string& word) { return TextLayout::measure(Font::generic, word).x; }
    int spaceWidth() const { return pendingSpace ? TextLayout::measure(Font::generic, " ").x : 0; }

    void writePendingSpace() {
        if (pendingSpace) pending += ' ';
        pendingSpace = false;
    }

    void addWord(const std::string& word) {
        const int lineWidth = getCurrentLineWidth();
        if (lineWidth != 0 && lineWidth + wordWidth(word) + spaceWidth() > maxWidth) {
            pendingSpace = false;
            flushLine();
        }
        writePendingSpace();
        pending += word;
    }

    void flushNextLabel() {
        if (pending.empty()) return;
        currentLine.push_back(new Label(pending, {1, 1, 1, 1}));
        pending.clear();
    }

    void flushLine() {
        flushNextLabel();
        if (currentLine.empty()) return;
        std::vector<Widget*> line;
        line.swap(currentLine);
        lines.push_back(new Deck<Row, Center>(std::move(line)));
        pendingSpace = false;
    }

    int getCurrentLineWidth() {
        int width = pending.empty() ? 0 : TextLayout::measure(Font::generic, pending).x + 2;
        for (Widget* widget : currentLine) width += widget->getMinSize().x;
        return width;
    }

    std::vector<Widget*> lines;
    std::vector<Widget*> currentLine;
    std::string pending;
    int maxWidth;
    bool pendingSpace = false;
};
