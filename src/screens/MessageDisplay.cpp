#include "screens/MessageDisplay.h"

#include <sstream>

#include "render/GraphicsContext.h"

MessageDisplay::MessageDisplay(const Material& icon, std::string title, std::string text)
    : icon(icon), title(std::move(title)) {
    // As a line-reading stream splits: a final line feed adds no empty line.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
}

void MessageDisplay::draw(GraphicsContext& context) {
    context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
    context.beginGui();
    context.endGui();
}
