// The moderation panel's table of user statuses: every status has its icon,
// label and colour.
#include <gtest/gtest.h>

#include "gui/Color.h"
#include "net/ServerWorld.h"
#include "render/Material.h"

namespace server_world_status_infos_test {

// Each case pairs a status with pointers to the shared icon and colour objects, not with copies of
// them.
TEST(ServerWorldStatusInfosTest, EveryStatusHasItsIconLabelAndColour) {
    using Status = ServerWorld::PlayerStatus;
    const struct {
        Status status;
        const Material* icon;
        const char* label;
        const glm::vec4* colour;
    } cases[] = {
        {Status::Online, &Material::onlineIcon, "ONLINE", &Color::positiveStat},
        {Status::Offline, &Material::offlineIcon, "OFFLINE", &Color::negativeStat},
        {Status::Banned, &Material::bannedIcon, "BANNED", &Color::faded},
        {Status::AwaitingApproval, &Material::pendingIcon, "PENDING", &Color::warning},
    };
    // Together with the lookups below this pins the exact set: an entry added to the table without
    // a case here fails on the size, a missing one on the lookup.
    EXPECT_EQ(ServerWorld::statusInfos.size(), std::size(cases));
    for (const auto& c : cases) {
        auto found = ServerWorld::statusInfos.find(c.status);
        ASSERT_NE(found, ServerWorld::statusInfos.end()) << c.label;
        // Compares addresses, so an equal copy of the material would fail; the colour below is
        // checked likewise.
        EXPECT_EQ(&found->second.icon, c.icon) << c.label;
        EXPECT_EQ(found->second.label, c.label);
        EXPECT_EQ(&found->second.colour, c.colour) << c.label;
    }
}

} // namespace server_world_status_infos_test
