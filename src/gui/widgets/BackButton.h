#pragma once
// The button that leaves the current screen.
#include "gui/widgets/Button.h"

class BackButton : public Button {
public:
    explicit BackButton(std::string caption);
};
