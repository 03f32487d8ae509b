/*
 * Nests an 8 by 8 background-coloured panel in a highlight frame with a margin of 1 and centres it
 * in a row beside the caption.
 */
#include "ingame/DocSlotTag.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Deck.h"
#include "gui/Frame.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/Label.h"

DocSlotTag::DocSlotTag(const doc_tags::Parts&, glm::vec4 highlight, const std::string& caption)
    : CompoundWidget(new Deck<Row, Center>(
          (new Frame(highlight, new Panel({8, 8}, Color::widgetBackground)))->withMargin(1),
          new Label(caption, highlight))) {}
