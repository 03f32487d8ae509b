// The header of a usage panel: the avatar for the player, one icon per
// machine that moves the usage help to that machine's item and stays
// unhighlighted, then the caption.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconToggle.h"
#include "ingame/ItemUsageRequest.h"
#include "ingame/MachineUsageHeader.h"
#include "render/Material.h"
#include "support/NetworkFixtures.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace machine_usage_header_test {

class MachineUsageHeaderTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The avatar, and the machines' icons in its place (the blocks have no sprites here), 8 by 8.
        Material::ondrelAvatar.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    }
    testutil::MachineContent::Tables tables;
};

TEST_F(MachineUsageHeaderTest, MachineIconsMoveTheHelpToTheirMachineAndTheAvatarDoesNothing) {
    const ItemStack asked("main:ironIngot", 1);
    ItemUsageRequest request{asked};
    std::vector<ItemStack> browsed;
    request.onStackSelected = [&](const ItemStack& stack) { browsed.push_back(stack); };
    MachineUsageHeader header({"$ondrel", "main:macerator", "main:electricFurnace"}, "Smelting", request);
    drawRoot(header, {120, 20});

    std::vector<IconLabel*> avatars = testutil::widgetsOf<IconLabel>(header);
    ASSERT_EQ(avatars.size(), 1u);
    EXPECT_EQ(&avatars[0]->getIcon(), &Material::ondrelAvatar);
    std::vector<IconToggle<int>*> machines = testutil::widgetsOf<IconToggle<int>>(header);
    ASSERT_EQ(machines.size(), 2u);
    EXPECT_EQ(testutil::labelTexts(header).back(), "Smelting");
    // Icons left to right, the caption after them.
    EXPECT_LT(avatars[0]->absPos.x, machines[0]->absPos.x);
    EXPECT_LT(machines[0]->absPos.x, machines[1]->absPos.x);

    clickAt(header, testutil::middleOf(*avatars[0]));
    EXPECT_TRUE(browsed.empty());
    clickAt(header, testutil::middleOf(*machines[1]));
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0], blockRegistry.getBlockByName("main:electricFurnace").toItemStack(1));
    clickAt(header, testutil::middleOf(*machines[0]));
    ASSERT_EQ(browsed.size(), 2u);
    EXPECT_EQ(browsed[1], blockRegistry.getBlockByName("main:macerator").toItemStack(1));
    for (IconToggle<int>* machine : machines) EXPECT_NE(*machine->getTarget(), machine->getValue()) << "highlighted";
}

} // namespace machine_usage_header_test
