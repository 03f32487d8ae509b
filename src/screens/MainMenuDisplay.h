#pragma once
// The title screen: the animated logo, the build version and the buttons to
// single-player, multi-player, the settings, the credits and quitting.
#include "screens/WidgetDisplay.h"

struct Version;

class MainMenuDisplay : public WidgetDisplay {
public:
    MainMenuDisplay();
    // Logs the choice, then ends the game (the Quit button and the window's close).
    void onQuit() override;

    // The version line: the build's version in faded text, or a warning row
    // for a development build (0.0.0).
    static Widget* makeVersionViewer(const Version& version);

private:
    void onSinglePlayer();
    void onMultiPlayer();
    void onSettings();
    void onCredits();
};
