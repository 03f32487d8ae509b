// The moderation panel's table of user statuses, beside the client's
// materials and colours it names.
#include "gui/Color.h"
#include "net/ServerWorld.h"
#include "render/Material.h"

const std::map<ServerWorld::PlayerStatus, ServerWorld::StatusInfo> ServerWorld::statusInfos = {
    {PlayerStatus::Online, {Material::onlineIcon, "ONLINE", Color::positiveStat}},
    {PlayerStatus::Offline, {Material::offlineIcon, "OFFLINE", Color::negativeStat}},
    {PlayerStatus::Banned, {Material::bannedIcon, "BANNED", Color::faded}},
    {PlayerStatus::AwaitingApproval, {Material::pendingIcon, "PENDING", Color::warning}},
};
