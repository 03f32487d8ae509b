#pragma once
// The one editor of the client's settings: a category view of the pages
// Graphics, Audio, Miscellaneous and Key bindings (after up to three pages
// the host adds first). Every control writes its setting directly and the
// settings file is saved after every change; there is no apply step.
#include <string>

#include "gui/CompoundWidget.h"

class Page;

class SettingsPanel : public CompoundWidget {
public:
    // The key under which both hosts keep the chosen page.
    static constexpr const char* StateKey = "/settings-panel/category-view";

    SettingsPanel();
    SettingsPanel(Page* first, Page* second, Page* third);

    // One row of the key-binding page: the caption, the key picker of the
    // action and a button that resets the action to its default key.
    static Widget* makeKeyBindingSetting(const std::string& actionName, const std::string& caption);
};
