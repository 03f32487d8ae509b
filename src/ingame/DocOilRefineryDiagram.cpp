/*
 * Assembles a static oil refinery panel out of the shared diagram pieces. The upper section runs
 * from a capsule of oil down into the oil gauge, across the distiller icon to the petrol gauge and
 * down into a capsule of petrol; the lower one leads from a battery to the energy gauge. No tag
 * parts or live machine state enter into it.
 */
#include "ingame/DocOilRefineryDiagram.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/FormSection.h"
#include "gui/Row.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "ingame/DocDiagramParts.h"
#include "render/Material.h"

namespace oil_refinery_diagram {

using namespace doc_diagrams;

// The gauges read these every frame.
const std::string oil = "main:oil";
// Used for the gauge only: the capsule's option spells the fluid out again, so a change of fluid
// has to be made in both places.
const std::string petrol = "main:petrol";
const int oilAmount = 300;
const int petrolAmount = 1000;
const int charge = 1000;

// The pot and steam generator diagrams define a build() with the same signature, so without the
// namespaces the three would clash when linked.
Widget* build() {
    return titled(
          doc_tags::blockIcon("main:oilRefinery", Material::encyclopediaIcon), "Oil Refinery",
          new Column(
              Layout::WithProportion<1>{},
              new Center(new FormSection(new Row(
                  new Column(new Center(slot("main:capsuleLargeTin", 1, Color::oilHighlight, {"fluid=main:oil"})),
                             new Center(new DownArrow),
                             // The stretching gap puts the tank at the right edge.
                             new Row(Layout::WithProportion<1>{}, gap(0, 0), new FluidLevelIndicator(oil, oilAmount, 20000))),
                  new IconLabel(Material::distiller),
                  new Column(new Row(new FluidLevelIndicator(petrol, petrolAmount, 20000)), new DownArrow,
                             new Center(slot("main:capsuleLargeTin", 1, Color::petrolHighlight, {"fluid=main:petrol"})))))),
              new Center(new FormSection(new Row(new Center(slot("main:battery", 1, Color::petrolHighlight)), gap(2, 0),
                                                 new Center(new IconLabel(Material::rightArrow)), gap(2, 0),
                                                 new Center(new BatteryView(charge, 1000, 100, 6)))))));
}

} // namespace oil_refinery_diagram

DocOilRefineryDiagram::DocOilRefineryDiagram(const doc_tags::Parts&) : CompoundWidget(oil_refinery_diagram::build()) {}
