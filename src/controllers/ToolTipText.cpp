/*
 * Splits a text into tool tip lines and hands each to the client's hook.
 */
#include "controllers/ToolTipText.h"

#include "core/ClientServices.h"

void addToolTipText(ToolTip& tip, glm::vec4 color, const std::string& text) {
    if (!clientServices.addToolTipLine) return;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        clientServices.addToolTipLine(tip, color, text.substr(start, end - start));
        // Steps over the line feed, so "a\n\nb" gives three lines, the middle one empty.
        start = end + 1;
    }
}
