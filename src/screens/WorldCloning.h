#pragma once
// The form that copies a single-player world into a new one: the name of the
// copy, cheats and its avatar; for a world of another build version the copy
// is also the upgrade to this build's.
#include <string>

#include "screens/WidgetDisplay.h"
#include "storage/WorldAvatar.h"
#include "storage/WorldIndex.h"

class WorldCloning : public WidgetDisplay {
public:
    WorldCloning(std::string sourceName, const WorldIndex& index);
    ~WorldCloning() override;

private:
    // The message of the name field; empty when the name may be used.
    std::string getWorldNameError() const;
    // The copy's progress screen in place of this form.
    void doClone();

    std::string sourceName;
    std::string newName;
    WorldIndex sourceIndex;
    bool cheats = false;
    WorldAvatar avatar;
};
