/*
 * Lays out a static stone pot panel from the shared diagram pieces: a pot view holding ore,
 * progress arrow and ingots, with a flame gauge and the fuel slot below it. The gauges take their
 * values from the constants of its namespace.
 */
#include "ingame/DocPotDiagram.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Row.h"
#include "gui/widgets/FlameStatusIndicator.h"
#include "gui/widgets/PotView.h"
#include "gui/widgets/ProgressIndicator.h"
#include "ingame/DocDiagramParts.h"
#include "machines/MPot.h"
#include "render/Material.h"

namespace pot_diagram {

using namespace doc_diagrams;

// The gauges read these every frame.
const unsigned coldPot = 0;
const uint32_t progress = 1200;
// The total comes from MPot instead of being written out here, so the arrow's fill follows the
// machine's own figure while progress stays at 1200.
const uint32_t completed = MPot::getCompletedProgress(false);
const unsigned fuelLeft = 130;
const unsigned fuelTotal = 150;

Widget* build() {
    return titled(
          Material::stonePotIconTodo, "Stone Pot",
          new Column(gap(100, 0),
                     new Center(new Column(
                         new PotView(coldPot, new Row(slot("main:stoneTinOre", 16, Color::inputHighlight),
                                                      new Center(new ProgressIndicator<uint32_t>(progress, completed)),
                                                      slot("main:tinIngot", 8, Color::faded))),
                         new Row(gap(6, 1), new FlameStatusIndicator<unsigned>(fuelLeft, fuelTotal)),
                         new Row(slot("main:planks", 7, Color::fuelHighlight))))));
}

} // namespace pot_diagram

DocPotDiagram::DocPotDiagram(const doc_tags::Parts&) : CompoundWidget(pot_diagram::build()) {}
