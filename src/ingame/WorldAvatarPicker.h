#pragma once
// The grid of world avatars, four to a row, as icon toggles bound to one
// avatar variable.
#include "gui/CompoundWidget.h"
#include "storage/WorldAvatar.h"

class WorldAvatarPicker : public CompoundWidget {
public:
    explicit WorldAvatarPicker(WorldAvatar& avatar);
};
