#pragma once
// The full-window settings screen of the main menu: the settings panel in a
// titled form with a back button.
#include "screens/WidgetDisplay.h"

class SettingsDisplay : public WidgetDisplay {
public:
    SettingsDisplay();
};
