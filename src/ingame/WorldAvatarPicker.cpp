/*
 * Builds the avatar grid by collecting toggles into a row and starting a new one after every
 * fourth.
 */
#include "ingame/WorldAvatarPicker.h"

#include <vector>

#include "gui/Column.h"
#include "gui/Row.h"
#include "gui/widgets/IconToggle.h"
#include "render/WorldAvatarMaterial.h"

WorldAvatarPicker::WorldAvatarPicker(WorldAvatar& avatar) {
    std::vector<Widget*> rows, row;
    for (WorldAvatar choice : worldAvatarList) {
        row.push_back(new IconToggle<WorldAvatar>(avatar, choice, getWorldAvatarMaterial(choice)));
        if (row.size() == 4) {
            rows.push_back(new Row(row));
            row.clear();
        }
    }
    // Adds the last, shorter row: ten avatars would give rows of 4, 4 and 2.
    if (!row.empty()) rows.push_back(new Row(row));
    addChildren(new Column(rows));
}
