/*
 * Assembles a static steam generator panel out of the shared diagram pieces. Its left column goes
 * from a capsule of water down into the pot's water gauge, with the flame gauge and coal beneath;
 * an arrow leads to the right column, where the energy gauge feeds a battery. Both columns are
 * built in one expression from constants, without reading the tag's parts.
 */
#include "ingame/DocSteamGeneratorDiagram.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Row.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FlameStatusIndicator.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/PotView.h"
#include "ingame/DocDiagramParts.h"
#include "render/Material.h"

namespace steam_generator_diagram {

using namespace doc_diagrams;

// The gauges read these every frame.
const std::string water = "main:water";
const int waterAmount = 13800;
const unsigned hotPot = 3000;
const unsigned fuelLeft = 1000;
const unsigned fuelTotal = 1200;
const int charge = 600;

// The gauges receive namespace constants rather than locals, which would be gone once build
// returns.
Widget* build() {
    return titled(
          Material::steamGeneratorTodo, "Steam Generator",
          new Center(centredColumn(
              {gap(100, 0),
               centredRow({new Column(new Row(slot("main:capsuleLargeTin", 1, Color::inputHighlight, {"fluid=main:water"})),
                                      new Center(new DownArrow),
                                      new PotView(hotPot, new Row(gap(5, 0), new Column(new FluidLevelIndicator(water, waterAmount, 20000),
                                                                                        gap(0, 3)))),
                                      new Row(gap(6, 1), new FlameStatusIndicator<unsigned>(fuelLeft, fuelTotal)),
                                      new Row(slot("main:coal", 12, Color::fuelHighlight))),
                           new IconLabel(Material::rightArrow),
                           centredColumn({new BatteryView(charge, 1000, 100, 6), new DownArrow,
                                          slot("main:battery", 1, Color::rechargeHighlight, {energyOption(5000)})})})})));
}

} // namespace steam_generator_diagram

// build() touches no member, so its result can go straight to the base constructor.
DocSteamGeneratorDiagram::DocSteamGeneratorDiagram(const doc_tags::Parts&) : CompoundWidget(steam_generator_diagram::build()) {}
