/*
 * Builds the jetpack's gadget: a framed row of icon and fluid gauge, the gauge reading the
 * controller's fluid name and amount with Jetpack::capacity as its full mark.
 */
#include "gui/panels/JetpackPanel.h"

#include "controllers/JetpackController.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Frame.h"
#include "gui/Margin.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "items/Jetpack.h"
#include "render/Material.h"

Widget* JetpackPanel::build(JetpackController& controller) {
    auto* gauge = new Deck<Row, Center>(new IconLabel(Material::jetpack), new Panel(glm::ivec2(2, 0), glm::vec4(0.0f)),
                                        new FluidLevelIndicator(controller.fluidName, controller.fluidAmount,
                                                                Jetpack::capacity));
    // WithProportion<1> gives the spare height to the empty panel after it, which pushes the
    // gauge's row down to the bottom.
    return new Column(Layout::WithProportion<1>{}, new Panel(glm::ivec2(0, 0), glm::vec4(0.0f)),
                      new Row(new Margin<0, 5, 40, 0>(new Frame(Color::gadgetBackground, gauge))));
}
