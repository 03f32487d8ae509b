#pragma once
// A message box: an icon, a title and a text of one or more lines, with an
// "OK" button that returns to the screen below. Like every widget screen it
// does not leave on Escape; closing the window ends the game.
#include <string>
#include <vector>

#include "screens/WidgetDisplay.h"

class Material;

class MessageDisplay : public WidgetDisplay {
public:
    MessageDisplay(Material& icon, std::string title, std::string text);
    ~MessageDisplay() override;

    // The "OK" action: back to the screen below.
    void close();
    const Material& getIcon() const { return icon; }
    const std::string& getTitle() const { return title; }
    // The text split at its line feeds, one entry per shown line.
    const std::vector<std::string>& getLines() const { return lines; }

private:
    Material& icon;
    std::string title;
    std::vector<std::string> lines;
};
