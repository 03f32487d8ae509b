/*
 * Builds a fixed widget tree from constants and hands it to the CompoundWidget base. The upper
 * section shows the processing with its fluid gauge, the lower one the battery and the machine's
 * charge.
 */
#include "ingame/DocUraniumRefineryDiagram.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/FormSection.h"
#include "gui/Row.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/ProgressIndicator.h"
#include "ingame/DocDiagramParts.h"
#include "render/Material.h"

namespace uranium_refinery_diagram {

using namespace doc_diagrams;

// The gauges read these every frame.
const std::string refu = "main:refu";
// The values have names at namespace scope so that they outlive the widgets that go on reading
// them.
const int refuAmount = 14000;
const int progress = 150;
// With progress at 150 of 300 the indicator stands at one half.
const int completed = 300;
const int charge = 600;

// The 29-pixel gap moves the arrow and the capsule slot to the right below the dust row. The
// capsule's fluid option repeats the name in refu, so the two must be changed together.
Widget* build() {
    return titled(
          doc_tags::blockIcon("main:uraniumRefinery", Material::encyclopediaIcon), "Uranium Refinery",
          new Center(new Column(
              new FormSection(new Column(
                  centredRow({slot("main:uraniumDust", 5, Color::inputHighlight), new ProgressIndicator<int>(progress, completed),
                              gap(4, 0), new FluidLevelIndicator(refu, refuAmount, 20000)}),
                  new Row(gap(29, 0),
                          centredColumn({gap(0, 8), new IconLabel(Material::downArrow),
                                         slot("main:capsuleSmallLead", 1, Color::inputHighlight, {"fluid=main:refu", "ml=5000"})})))),
              new FormSection(centredRow({slot("main:battery", 1, Color::rechargeHighlight, {energyOption(800)}),
                                          new IconLabel(Material::rightArrow), gap(4, 0), new BatteryView(charge, 1000, 100, 6)})))));
}

} // namespace uranium_refinery_diagram

DocUraniumRefineryDiagram::DocUraniumRefineryDiagram(const doc_tags::Parts&) : CompoundWidget(uranium_refinery_diagram::build()) {}
