#pragma once
// The main menu, shown once loading has finished.
#include "screens/Display.h"

class MainMenuDisplay : public Display {
public:
    void draw(GraphicsContext& context) override;
    void update() override {}
    void onQuit() override;
};
