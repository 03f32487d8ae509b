#pragma once
// The credits and the licence texts of the libraries the game uses, one page
// each, read from the asset tree when the screen is built.
#include <span>
#include <string>

#include "screens/WidgetDisplay.h"

class CreditsDisplay : public WidgetDisplay {
public:
    CreditsDisplay();
    ~CreditsDisplay() override;

    struct PageSource {
        const char* title;
        const char* asset; // the text's asset name
    };
    // The pages in the order shown.
    static std::span<const PageSource> pageSources();

private:
    // A scrolling page of the asset's text, or an error line naming the path
    // when the file cannot be read.
    static Widget* makeFilePage(const std::string& name);
};
