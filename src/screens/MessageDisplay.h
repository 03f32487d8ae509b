#pragma once
// A message box: an icon, a title and a text of one or more lines. Only its
// "OK" (close) leaves it, back to the screen below; Escape never closes it and
// never ends the game.
#include <string>
#include <vector>

#include "screens/Display.h"

class Material;

class MessageDisplay : public Display {
public:
    MessageDisplay(const Material& icon, std::string title, std::string text);

    void draw(GraphicsContext& context) override;
    void update() override {}
    void onEvent(SDL_Event& event) override;

    // The "OK" action: back to the screen below.
    void close();

    const Material& getIcon() const { return icon; }
    const std::string& getTitle() const { return title; }
    // The text split at its line feeds, one entry per shown line.
    const std::vector<std::string>& getLines() const { return lines; }

private:
    const Material& icon;
    std::string title;
    std::vector<std::string> lines;
};
