#pragma once
// One encyclopedia page in a black frame inside a scroll panel 100 pixels
// high, whose offset lives in the state cache under the given key; a page
// that does not exist shows an error naming its path. The page is read when
// the view is built. A link on the page opens the linked page in its place.
#include <string>

#include "gui/CompoundWidget.h"

class EncyclopediaView : public CompoundWidget {
public:
    EncyclopediaView(int width, const std::string& path, const std::string& scrollStateKey);

    // Shows the page at the path in place of the current one, scrolled to
    // its top. Safe from the handlers of the page's own widgets: the old
    // page is deleted after the frame.
    void open(const std::string& path);
    const std::string& getPath() const { return path; }

private:
    Widget* build();

    int width;
    std::string path;
    std::string scrollStateKey;
};
