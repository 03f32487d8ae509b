/*
 * Builds a fixed picture out of live widgets: a petrol capsule above a tank gauge, an arrow, then
 * a battery gauge above a battery slot. The gauges read constants, so their levels do not change.
 */
#include "ingame/DocCombustionGeneratorDiagram.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "ingame/DocDiagramParts.h"
#include "render/Material.h"

namespace combustion_generator_diagram {

using namespace doc_diagrams;

// The gauges read these every frame.
const std::string petrol = "main:petrol";
// At namespace scope because the gauges go on reading it after build() returns. Against the 20000
// passed below, 13800 shows a tank 69 percent full; the charge of 600 out of 1000 shows 60
// percent.
const int petrolAmount = 13800;
const int charge = 600;

Widget* build() {
    // The gap inside is 100 wide and 0 high, so it adds no height and only keeps the column from
    // getting narrower.
    return titled(
          doc_tags::blockIcon("main:combustionGenerator", Material::encyclopediaIcon), "Combustion Generator",
          new Center(centredColumn(
              {gap(100, 0),
               centredRow({centredColumn({slot("main:capsuleLargeTin", 1, Color::petrolHighlight, {"fluid=main:petrol"}),
                                          new DownArrow, new FluidLevelIndicator(petrol, petrolAmount, 20000)}),
                           new IconLabel(Material::rightArrow),
                           centredColumn({new BatteryView(charge, 1000, 100, 6), new DownArrow,
                                          slot("main:battery", 1, Color::rechargeHighlight, {energyOption(5000)})})})})));
}

} // namespace combustion_generator_diagram

DocCombustionGeneratorDiagram::DocCombustionGeneratorDiagram(const doc_tags::Parts&) : CompoundWidget(combustion_generator_diagram::build()) {}
