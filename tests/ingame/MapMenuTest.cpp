// The map screen on a client over a server link: the panel before and after
// the map level arrives, the menu of each level, the pan and pin tools, and
// the pins page's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/ClientServices.h"
#include "gui/ControllerViews.h"
#include "gui/Page.h"
#include "gui/TabList.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconToggle.h"
#include "gui/widgets/MapView.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/TextField.h"
#include "ingame/MapMenu.h"
#include "ingame/MapPanTool.h"
#include "ingame/MapPinTool.h"
#include "platform/SdlKeycodes.h"
#include "support/client/MapScreenTest.h"
#include "support/client/WidgetTree.h"

namespace map_menu_test {

using Level = IEquipment::MapLevel;
using testutil::widgetsOf;

class MapMenuTest : public testutil::MapScreenTest {
protected:
    void SetUp() override {
        MapScreenTest::SetUp();
        if (HasFatalFailure()) return;
        ControllerViews::registerAll();
        Display::navStack.push_back(display);
    }
    void TearDown() override {
        menu.reset();
        Display::navStack.clear();
        MapScreenTest::TearDown();
    }
    MapMenu& open(Level level) {
        menu = std::make_unique<MapMenu>(*display, level, shownMap()->getRemoteMap());
        layOut();
        return *menu;
    }
    void layOut() { drawRoot(*menu, {320, 200}); }
    MapView& view() { return *widgetsOf<MapView>(*menu).at(0); }
    std::vector<Button*> buttonsTipped(const std::string& tip) {
        std::vector<Button*> found;
        for (Button* button : widgetsOf<Button>(*menu))
            if (button->getToolTip() == tip) found.push_back(button);
        return found;
    }
    // The host's pins, placed through the client's map.
    void placePins(const std::vector<std::string>& names) {
        for (size_t i = 0; i < names.size(); ++i)
            shownMap()->getRemoteMap().placePinOp(names[i], glm::ivec2(int(i) * 10, 0), RGBABytes{1, 2, 3, 255});
        link.pump();
    }

    std::unique_ptr<MapMenu> menu;
};

// The controller's panel says "Loading map..." until the level arrives, and
// then, without being opened again, shows the menu.
TEST_F(MapMenuTest, ThePanelWaitsForTheLevel) {
    link.host->getControllerChannel(0)->detach();
    link.pump();
    link.shown().onOpenMap();
    while (!link.toServer.empty()) {
        testutil::NetMessage m = link.toServer.front();
        link.toServer.pop_front();
        link.fromClient(m.type, m.payload);
    }
    ASSERT_GE(link.toClient.size(), 2u) << "the attach, then the level";
    testutil::NetMessage attach = link.toClient.front();
    link.toClient.pop_front();
    link.client->onMessage(attach.type, attach.payload.data(), uint32_t(attach.payload.size()));
    ASSERT_NE(shownMap(), nullptr);
    std::unique_ptr<Widget> panel(ControllerViews::build(*shownMap()));
    drawRoot(*panel, {320, 200});
    EXPECT_TRUE(testutil::hasLabel(*panel, "Loading map..."));
    EXPECT_TRUE(widgetsOf<MapMenu>(*panel).empty());
    link.pump();
    drawRoot(*panel, {320, 200});
    EXPECT_FALSE(testutil::hasLabel(*panel, "Loading map..."));
    EXPECT_EQ(widgetsOf<MapMenu>(*panel).size(), 1u);
}

// The carved map offers panning only and no pins page; the paper and cheat
// maps both tools and the pins; the map page shows the level's icon.
TEST_F(MapMenuTest, EachLevelsToolsAndPages) {
    const struct {
        Level level;
        std::vector<MapTool*> tools;
        std::vector<std::string> pages;
        const Material* icon;
    } levels[] = {
        {Level::Carved, {&MapPanTool::instance}, {"Map"}, &Material::carvedMap},
        {Level::Paper, {&MapPanTool::instance, &MapPinTool::instance}, {"Map", "Pins"}, &Material::paperMap},
        {Level::Cheat, {&MapPanTool::instance, &MapPinTool::instance}, {"Map", "Pins"}, &Material::cheatMap},
    };
    for (const auto& c : levels) {
        SCOPED_TRACE(int(c.level));
        MapMenu& shown = open(c.level);
        std::vector<MapTool*> tools;
        for (auto* toggle : widgetsOf<IconToggle<MapTool*>>(shown)) tools.push_back(toggle->getValue());
        EXPECT_EQ(tools, c.tools);
        std::vector<TabList*> tabs = widgetsOf<TabList>(shown);
        ASSERT_EQ(tabs.size(), 1u);
        std::vector<std::string> pages;
        for (Page* page : tabs[0]->getPages()) pages.push_back(page->title);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(tabs[0]->getPages()[0]->icon, c.icon);
        EXPECT_EQ(shown.getCurrentTool(), &MapPanTool::instance);
        EXPECT_EQ(widgetsOf<MapView>(shown).size(), 1u);
    }
    EXPECT_EQ(&MapMenu::getLevelIcon(Level::None), &Material::alert);
    EXPECT_EQ(&MapMenu::getLevelIcon(Level(4)), &Material::alert);
}

// The pan tool drags with the left button only: 10 pixels right and 10 down
// move the view 10 blocks west and 10 north; the release ends the drag.
TEST_F(MapMenuTest, ThePanToolDragsTheMap) {
    open(Level::Paper);
    MapView& map = view();
    MapPanTool& pan = MapPanTool::instance;
    const MapView::MapPosition start = map.viewOffset;
    pan.onMouseDown(map, 3, {20, 20});
    pan.onMouseMoved(map, {30, 30});
    EXPECT_EQ(map.viewOffset, start) << "the right button drags nothing";
    pan.onMouseDown(map, 1, {20, 20});
    pan.onMouseMoved(map, {30, 30});
    EXPECT_EQ(map.viewOffset, start + MapView::MapPosition(-10, 10));
    pan.onMouseMoved(map, {-500, 25});
    EXPECT_EQ(map.viewOffset, start + MapView::MapPosition(520, 5)) << "past the view's edge";
    pan.onMouseUp(map, 1, {0, 0});
    EXPECT_FALSE(pan.isDragging());
    pan.onMouseMoved(map, {0, 0});
    EXPECT_EQ(map.viewOffset, start + MapView::MapPosition(520, 5));
}

// A click with the pin tool opens the dialog (the map is busy meanwhile);
// Enter at once places a pin without a name at the clicked block.
TEST_F(MapMenuTest, AClickWithThePinToolAndEnterPlaceAPin) {
    open(Level::Paper);
    std::vector<IconToggle<MapTool*>*> toggles = widgetsOf<IconToggle<MapTool*>>(*menu);
    ASSERT_EQ(toggles.size(), 2u);
    GuiTest::clickAt(*toggles[1], {2, 2});
    EXPECT_EQ(menu->getCurrentTool(), &MapPinTool::instance);
    layOut();
    MapView& map = view();
    const glm::ivec2 inside(7, 9);
    map.onMouseMoved(inside);
    const MapView::MapPosition at = map.getHoveredMapPos();
    map.onMouseDown(1);
    map.onMouseUp(1);
    ASSERT_TRUE(Widget::anyPopupsOpen());
    EXPECT_TRUE(shownMap()->isBusy());
    auto* field = dynamic_cast<TextField*>(Widget::focused);
    ASSERT_NE(field, nullptr) << "the name field has the focus";
    field->onKeyDown(KeyReturn);
    EXPECT_FALSE(Widget::anyPopupsOpen());
    EXPECT_FALSE(shownMap()->isBusy());
    link.pump();
    ASSERT_EQ(link.host->getMapPins().size(), 1u);
    const Player::MapPin& pin = link.host->getMapPins()[0];
    EXPECT_EQ(pin.name, "");
    EXPECT_EQ(glm::ivec2(pin.x, pin.y), glm::ivec2(int(at.x), int(at.y)));
    EXPECT_TRUE(pin.flag);
    EXPECT_EQ(pin.color, MapPinTool::instance.color);
    EXPECT_EQ(link.shown().getMapPins(), link.host->getMapPins());
}

// A pin's colour: its largest channel is trunc(255 v), its smallest
// trunc(255 v (1 - s)); every drawn colour is opaque with its largest
// channel from 127 to 254.
TEST_F(MapMenuTest, PinColours) {
    const struct {
        float v, s, h;
        RGBABytes color;
    } cases[] = {
        {1.0f, 1.0f, 0.0f, {255, 0, 0, 255}},
        {0.5f, 1.0f, 1.0f / 3.0f, {0, 127, 0, 255}},
        {0.75f, 0.7f, 2.0f / 3.0f, {57, 57, 191, 255}},
        {0.999f, 0.7f, 0.5f, {76, 254, 254, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(MapPinTool::pinColor(c.v, c.s, c.h), c.color) << c.v << " " << c.h;
    for (int k = 0; k < 1000; ++k) {
        RGBABytes color = MapPinTool::randomPinColor();
        ASSERT_EQ(color.a, 255);
        uint8_t most = std::max({color.r, color.g, color.b});
        ASSERT_GE(most, 127);
        ASSERT_LE(most, 254);
    }
}

// The pins page has a row per pin, which edits that pin and sends the edit;
// deleting a pin removes its row once the new list arrives. A row whose
// index the list no longer has edits and sends nothing.
TEST_F(MapMenuTest, PinRowsEditThePinsOfTheirIndex) {
    placePins({"a", "b", "c"});
    open(Level::Paper);
    std::vector<Switch*> switches = widgetsOf<Switch>(*menu);
    ASSERT_EQ(switches.size(), 3u);
    GuiTest::clickAt(*switches[1], {2, 2});
    link.pump();
    EXPECT_FALSE(link.host->getMapPins()[1].flag);
    EXPECT_TRUE(link.host->getMapPins()[0].flag);

    std::vector<Button*> deletes = buttonsTipped("Delete pin");
    ASSERT_EQ(deletes.size(), 3u);
    GuiTest::clickAt(*deletes[0], {2, 2});
    link.pump();
    ASSERT_EQ(link.shown().getMapPins().size(), 2u);
    EXPECT_EQ(link.shown().getMapPins()[0].name, "b");
    layOut();
    EXPECT_EQ(widgetsOf<Switch>(*menu).size(), 2u);
    EXPECT_FALSE(widgetsOf<Switch>(*menu)[0]->isOn()) << "the row of index 0 shows the former pin 1";

    std::unique_ptr<Widget> stale(menu->makePinRow(5));
    drawRoot(*stale, {300, 12});
    for (Switch* flag : widgetsOf<Switch>(*stale)) GuiTest::clickAt(*flag, {2, 2});
    for (Button* button : widgetsOf<Button>(*stale)) GuiTest::clickAt(*button, {2, 2});
    EXPECT_TRUE(link.toServer.empty()) << "a row past the pins sent an edit";
    EXPECT_EQ(link.shown().getMapPins().size(), 2u);
}

} // namespace map_menu_test
