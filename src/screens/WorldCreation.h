#pragma once
// The form that makes a new single-player world: name, avatar, cheats, and
// the world type with that type's own form. Creating writes a world file
// holding only its header and opens the world in place of the form.
#include <string>

#include "screens/WidgetDisplay.h"
#include "storage/WorldAvatar.h"

class WorldTypeCreationForm;

class WorldCreation : public WidgetDisplay {
public:
    WorldCreation();
    ~WorldCreation() override;

    // Whether the name may be used and the type's form accepts its input.
    bool isAcceptable();
    // The "Create" button, Enter in the name field and the type form's submit.
    void create();

private:
    std::string name;
    std::string worldType = "main:survival";
    WorldTypeCreationForm* form = nullptr; // owned by the widget tree
    bool cheats = false;
    WorldAvatar avatar;
};
