// A nuclear reactor set up only through its panel: a fission cell put into
// its chamber with the panel's slot click and the reactor switched on with
// the panel's switch; its energy leaves through an output connector on its
// casing into a wire and reaches a consumer.
#include <gtest/gtest.h>

#include <memory>

#include "blocks/kinds/MultiBlock.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "entities/Player.h"
#include "machines/MNuclearReactor.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "panels/NuclearReactorController.h"
#include "support/NetworkFixtures.h"

namespace reactor_panel_factory_test {

using Position = Machine::Position;

class ReactorPanelFactoryTest : public testutil::ContentWorldTest {
protected:
    ReactorPanelFactoryTest() : ContentWorldTest({16, 16, 16}) {}
};

TEST_F(ReactorPanelFactoryTest, TheReactorSwitchedOnThroughItsPanelFeedsAWire) {
    controllerRegistry.registerAllControllers();
    const Position at(0, 0, 4);
    // The casing in the middle of the right wall carries an energy output
    // on its outer face; a wire leads from there to a consumer.
    const glm::ivec3 right = MultiBlock::Structure::getRightVector(0);
    Side outward = Side::West;
    for (Side side : Side::all)
        if (side.out() == Position(right.x, right.y, right.z)) outward = side;
    Position port(0, 0, 0);
    world->putMultiBlock(at, "main:nuclearReactor", 0, [&](const MultiBlock::Structure::Element& element) {
        if (element.x != 3 || element.y != 3 || element.z != 0) return uint8_t(0);
        port = MultiBlock::Structure::elementPosition(at, 0, element);
        return static_cast<uint8_t>(MultiBlockComponent::ElectricOutput | outward.asNumber() << 4);
    });
    auto reactor = world->machineAt<MNuclearReactor>(at);
    ASSERT_NE(reactor, nullptr);
    const Position step(right.x, right.y, right.z);
    world->put(port + step, "main:copperWire");
    std::shared_ptr<Machine> consumer = world->place(port + step + step, "test:consumer");
    ASSERT_NE(consumer, nullptr);
    reactor->getComponent<FluidComponent>().addFluid("main:refu", 50);

    auto player = world->addPlayer();
    world->getBlockAt(at)->onInteract(*world, *player, at, Side::Top, RGBABytes{});
    auto* panel = dynamic_cast<NuclearReactorController*>(player->getControllerChannel(0)->getController());
    ASSERT_NE(panel, nullptr);
    player->getCursorStack() = ItemStack("main:uraniumFissionCell", 1);
    panel->leftClickOp("machine.chamber", 27);
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    EXPECT_EQ(panel->getStack("machine.chamber", 27).getStackSize(), 0) << "not pushed yet";

    auto consumed = [&] { return consumer->getComponent<ElectricComponent>().getEnergy(); };
    world->steps(5);
    player->getControllerChannel(0)->update();
    EXPECT_EQ(consumed(), 0) << "switched off, the reactor makes nothing";
    EXPECT_FALSE(panel->isSwitchedOn());
    EXPECT_EQ(panel->getStack("machine.chamber", 27).getItem()->getName(), "main:uraniumFissionCell");

    // The switch widget flips its mirror, then calls the operation.
    panel->switchMirror() = true;
    panel->setSwitch(true);
    EXPECT_TRUE(reactor->isSwitchedOn());
    world->steps(3);
    player->getControllerChannel(0)->update();
    EXPECT_GT(consumed(), 0) << "the wire carried the reactor's energy to the consumer";
    EXPECT_LT(reactor->getComponent<FluidComponent>().getFluidAmount("main:refu"), 50);
    EXPECT_TRUE(panel->isSwitchedOn());
    EXPECT_EQ(panel->getCellTemperatures(), reactor->getSlotTemperatures());
}

} // namespace reactor_panel_factory_test
