#pragma once
// The icon of a world avatar, as shown in the world lists.
#include "storage/WorldAvatar.h"

class Material;

// The avatar's icon; an avatar this build does not have gets the bad-avatar
// icon, and so does a block avatar whose block has no icon loaded.
Material& getWorldAvatarMaterial(WorldAvatar avatar);
