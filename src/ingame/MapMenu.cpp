/*
 * Builds the map screen: a header, a tab with the tools and the map, and a tab that lists the
 * player's pins. The entry point waits for the map level and creates the menu once it is known,
 * then again if it changes. The tool box and the map view share the current tool variable, so a
 * choice in one takes effect in the other. Pin rows find their pin by index at each use, change
 * the local pin and send the same change to the host.
 */
#include "ingame/MapMenu.h"

#include <cmath>
#include <string>
#include <vector>

#include "controllers/MapController.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Frame.h"
#include "gui/Margin.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/ScrollPanel.h"
#include "gui/TabList.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ColorSelector.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/MapView.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/TextField.h"
#include "ingame/MapPanTool.h"
#include "ingame/MapToolBox.h"
#include "ingame/RemoteMap.h"
#include "render/Material.h"
#include "screens/WorldDisplay.h"

namespace {

const glm::vec4 menuText{1, 1, 1, 1};

// A transparent gap of that width; of width 0 a spacer that stretches by its proportion.
Widget* gap(int width = 0) { return new Panel({width, 0}, glm::vec4(0, 0, 0, 0)); }

template <int N>
using P = Layout::WithProportion<N>;

} // namespace

// A pin's row edits copies of the pin's values, refreshed from the player's
// pin at its index before every draw: the client's pin list is replaced
// whenever the host sends it, so nothing may point into it. An index the
// list no longer has reads, writes and sends nothing.
class MapMenu::PinRow : public CompoundWidget {
public:
    // The values are loaded before the widgets are made, because the widgets are bound to these
    // members. Inside the callbacks the members need "this->", as the parameters of the same name
    // are not captured.
    PinRow(Player& player, RemoteMap& map, size_t index) : player(player), map(map), index(index) {
        refresh();
        addChildren(new Row(
            new Center(new Switch(shown,
                                  [this](bool on) {
                                      // The local pin is changed as well as sent. Without that,
                                      // the refresh before the next draw would put the old value
                                      // back until the host's list arrives.
                                      if (Player::MapPin* pin = find()) {
                                          pin->flag = on;
                                          this->map.pinFlagOp(uint32_t(this->index), on);
                                      }
                                  })),
            new Center(gap(2)),
            new Center((new ColorSelector(color))->withChangedCallback([this] {
                if (Player::MapPin* pin = find()) {
                    pin->color = color;
                    this->map.pinColorOp(uint32_t(this->index), color);
                }
            })),
            new Center(gap(1)),
            new Center((new TextField(name, [] {}, false))->withMinWidth(100)->withChangedCallback([this] {
                if (Player::MapPin* pin = find()) {
                    pin->name = name;
                    this->map.pinNameOp(uint32_t(this->index), name);
                }
            })),
            P<1>(), gap(),
            new Center(new Builder<double>([this] { return distance(); },
                                           [](double blocks) -> Widget* {
                                               // The label is made anew when the distance changes,
                                               // so it follows the player as he moves.
                                               return new Label(formatString("$+ blocks", blocks), Color::faded);
                                           })),
            new Center(gap(2)),
            new Center((new Button("", [this] {
                           // Sends the request and leaves the local list alone; the row goes away
                           // when a shorter list arrives and the page rebuilds its rows.
                           if (find()) this->map.deletePinOp(uint32_t(this->index));
                       }))
                           ->withIcon(Material::trash)
                           ->withFaceColor(Color::danger)
                           ->withToolTip("Delete pin"))));
    }

    // The refresh must come first, so that the widgets draw the values of the current list.
    void draw(GuiPainter& ctx) override {
        refresh();
        CompoundWidget::draw(ctx);
    }

private:
    // The pointer is good for immediate use only, as the next list from the host may invalidate
    // it.
    Player::MapPin* find() {
        std::vector<Player::MapPin>& pins = player.getMapPins();
        return index < pins.size() ? &pins[index] : nullptr;
    }
    // With no pin at the index the last values stay as they are.
    void refresh() {
        if (const Player::MapPin* pin = find()) {
            shown = pin->flag;
            color = pin->color;
            name = pin->name;
        }
    }
    // In the x-y plane, blocks, from the player's position to the pin's block.
    double distance() {
        const Player::MapPin* pin = find();
        if (!pin) return 0;
        const fixed3& at = player.getPosition();
        // The raw position counts steps of 2^-32 blocks: a raw 0x180000000 is 1.5. With the player
        // at 10, 0 and the pin at 13, 4 the differences are 3 and 4 and the distance is 5.
        const double dx = double(pin->x) - double(at.x.getRaw()) * 0x1p-32;
        const double dy = double(pin->y) - double(at.y.getRaw()) * 0x1p-32;
        return std::sqrt(dx * dx + dy * dy);
    }

    Player& player;
    RemoteMap& map;
    size_t index;
    // These three are the copies the widgets edit; the next refresh overwrites them from the pin.
    bool shown = false;
    RGBABytes color{};
    std::string name;
};

// A new menu starts with the pan tool. The map is kept by reference and must outlive the menu.
MapMenu::MapMenu(WorldDisplay& display, IEquipment::MapLevel level, RemoteMap& map)
    : remoteMap(map), player(display.getPlayer()), currentTool(&MapPanTool::instance) {
    WorldDisplay* screen = &display;
    auto* header = new Row(new Center((new Button("<<", [screen] { screen->requestGuiClose(); }))
                                          ->withFaceColor(Color::back)),
                           new Center(new Label("Map", menuText)));
    auto* tools = new Margin<0, 2, 0, 2>(new Margin<0, 0, 2, 0>(new MapToolBox(currentTool, level)));
    auto* mapPage = new Page(getLevelIcon(level), "Map",
                             new Row(tools, P<1>(), new MapView(display, map, *player, currentTool)));
    auto* frame = new Frame(new Column(header, P<1>(), new TabList("/map/tab-list", mapPage, makePinsPage(level))));
    // On a GUI too small for the frame's share the frame keeps its minimum size.
    Widget* across = (new Row(P<1>(), gap(), P<5>(), frame, P<1>(), gap()))->keepingMinimums();
    // The shares are 1, 8, 1 in height and 1, 5, 1 in width: a GUI of 700 by 400 gives the frame
    // 500 by 320, if its minimum size fits in that.
    addChildren((new Column(P<1>(), gap(), P<8>(), across, P<1>(), gap()))->keepingMinimums());
}

Material& MapMenu::getLevelIcon(IEquipment::MapLevel level) {
    switch (level) {
    case IEquipment::MapLevel::Carved: return Material::carvedMap;
    case IEquipment::MapLevel::Paper: return Material::paperMap;
    case IEquipment::MapLevel::Cheat: return Material::cheatMap;
    // Covers levels without an icon of their own, such as None.
    default: return Material::alert;
    }
}

Page* MapMenu::makePinsPage(IEquipment::MapLevel level) {
    // Relies on the order of the enum: Carved and whatever ranks below it get no pins page, and
    // the caller receives null.
    if (level <= IEquipment::MapLevel::Carved) return nullptr;
    Player* owner = player.get();
    // Watches just the number of pins. Editing a pin leaves the rows in place, so a text field
    // keeps its state while the player types; adding or deleting one rebuilds them with fresh
    // indices.
    auto* list = new Builder<size_t>([owner] { return owner->getMapPins().size(); }, [this](size_t count) -> Widget* {
        std::vector<Widget*> rows;
        for (size_t i = 0; i < count; ++i) rows.push_back(makePinRow(i));
        return new ListView(rows);
    });
    // Low enough for the frame's eight tenths of the GUI height every screen fits in; on a
    // taller GUI the page stretches beyond it.
    return new Page(Material::mapPin, "Pins", new ScrollPanel(150, list));
}

Widget* MapMenu::makePinRow(size_t index) { return new PinRow(*player, remoteMap, index); }

Widget* MapMenu::buildPanel(MapController& controller) {
    MapController* map = &controller;
    // The level is watched rather than read once, so the loading text gives way to the menu as
    // soon as a level is set. A later change of level makes a new menu, which also returns to the
    // pan tool.
    return new Builder<IEquipment::MapLevel>([map] { return map->getMapLevel(); },
                                             [map](IEquipment::MapLevel level) -> Widget* {
                                                 if (level == IEquipment::MapLevel::None)
                                                     return new Center(new Label("Loading map...", menuText));
                                                 // Looked up while the content is being built, not
                                                 // when buildPanel is called, so the world display
                                                 // must be the current screen at that moment; any
                                                 // other screen ends in the crash below.
                                                 auto* display = dynamic_cast<WorldDisplay*>(Display::getCurrent().get());
                                                 if (!display)
                                                     crash("Failed to get the WorldDisplay in MapController::getWidget()");
                                                 return new MapMenu(*display, level, map->getRemoteMap());
                                             });
}
