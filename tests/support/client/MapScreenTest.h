#pragma once
// The map on a client over a server link: the host's player wears a map,
// the client's player has opened it, and the in-game screen shows the
// client's world. The map's marks and tool icons have known sizes, and the
// blocks known map colours.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocks/Block.h"
#include "controllers/MapController.h"
#include "render/Material.h"
#include "screens/WorldDisplay.h"
#include "support/ControllerLink.h"
#include "support/PlayerFixtures.h"
#include "support/WorldgenFixtures.h"
#include "support/client/ScreenTest.h"

namespace testutil {

// Sets a block's map colour, as the client's loading does.
struct BlockMapColor : Block {
    static void set(Block& block, glm::vec4 color) { block.*(&BlockMapColor::mapColor) = color; }
};

// Gives a world a block table, as a host's table reaches a client.
struct BlockTableOf : World {
    static void load(World& world, const std::vector<std::string>& names) {
        (world.*(&BlockTableOf::onBlockTableLoaded))(names);
    }
};

class MapScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        for (Material* mark : {&Material::ondrelAvatar, &Material::spawnPoint, &Material::mapPinTop,
                               &Material::mapPinBottom, &Material::mapPanTool, &Material::mapPin, &Material::carvedMap,
                               &Material::paperMap, &Material::cheatMap, &Material::trash, &Material::accept})
            mark->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        Material::crosshair.setPixels(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
        link.host->equipment().setStackInSlot(2, ItemStack(playerItems().paperMap, 1));
        link.shown().onOpenMap();
        link.pump();
        ASSERT_NE(shownMap(), nullptr);
        BlockTableOf::load(*link.client, {"main:air", "main:stone", "main:dirt"});
        display = std::make_shared<WorldDisplay>(std::shared_ptr<World>(link.client.get(), [](World*) {}),
                                                 link.client->getOurPlayer());
    }
    void TearDown() override {
        display.reset();
        ScreenTest::TearDown();
    }

    MapController* shownMap() {
        return dynamic_cast<MapController*>(link.shown().getControllerChannel(0)->getController());
    }
    MapController& hostMap() { return static_cast<MapController&>(*link.host->getControllerChannel(0)->getController()); }
    // Sends a tile from the host; the client has it once the link is pumped.
    void sendTile(glm::ivec2 corner, const RemoteMap::Tile& tile, int base) {
        hostMap().getRemoteMap().tileOp(glm::uvec2(uint32_t(corner.x), uint32_t(corner.y)), tile, base);
        link.pump();
    }

    // The block catalogue, for the colours of the blocks tiles name.
    ScopedBlockNames blocks{{}};
    ControllerLink link{true};
    std::shared_ptr<WorldDisplay> display;
};

} // namespace testutil
