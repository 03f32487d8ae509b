#pragma once
// A screen to lie under the one a test opens: it shows a probe widget and
// counts how often it comes to the top again.
#include "screens/WidgetDisplay.h"
#include "support/client/ProbeWidget.h"

namespace testutil {

class BelowDisplay : public WidgetDisplay {
public:
    BelowDisplay() { setWidget(new ProbeWidget("below")); }
    void onExposed() override {
        ++exposed;
        WidgetDisplay::onExposed();
    }
    int exposed = 0;
};

} // namespace testutil
