/*
 * Assembles the row from existing widgets and has no drawing of its own; the fully transparent
 * panel serves only as the spacer.
 */
#include "gui/widgets/IconText.h"

#include "gui/Center.h"
#include "gui/Deck.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Label.h"

IconText::IconText(Material& icon, std::string text, glm::vec4 color)
    : CompoundWidget(new Deck<Row, Center>(new IconLabel(icon), new Panel({1, 0}, {0, 0, 0, 0}),
                                           new Label(std::move(text), color))) {}
