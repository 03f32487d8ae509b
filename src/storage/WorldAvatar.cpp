/*
 * Builds the avatar list once, during static initialisation, from the byte values.
 */
#include "storage/WorldAvatar.h"

const std::vector<WorldAvatar> worldAvatarList = [] {
    std::vector<WorldAvatar> list;
    for (uint8_t i = 0; i < 16; ++i) list.push_back(WorldAvatar{i});
    return list;
}();
