// Decks: every child wrapped alike, markers and vectors passed through.
#include <gtest/gtest.h>

#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Margin.h"
#include "gui/Row.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

using testutil::ProbeWidget;

namespace {

class DeckTest : public testutil::GuiTest {};

TEST_F(DeckTest, ARowOfCentredChildren) {
    auto* label = new ProbeWidget("label", {20, 8});
    auto* spacer = new ProbeWidget("spacer", {0, 2});
    auto* button = new ProbeWidget("button", {30, 16});
    Deck<Row, Center> deck(label, Layout::WithProportion<1>(), spacer, button);
    EXPECT_EQ(deck.getMinSize(), glm::ivec2(50, 16));
    drawRoot(deck, {100, 16});
    // The label sits 4 pixels down the 16-high row; the spacer's wrapper takes the spare width.
    EXPECT_EQ(label->absPos, glm::ivec2(0, 4));
    EXPECT_EQ(spacer->absPos, glm::ivec2(20 + 25, 7)); // centred in its 50-wide slot
    EXPECT_EQ(button->absPos, glm::ivec2(70, 0));
    EXPECT_EQ(label->getCurrentSize(), glm::ivec2(20, 8)); // a centre never grows its child
}

TEST_F(DeckTest, VectorsAreWrappedElementByElement) {
    std::vector<ProbeWidget*> rows{new ProbeWidget("a", {10, 5}), new ProbeWidget("b", {6, 5})};
    Deck<Column, Margin<1, 1, 1, 1>> deck(rows);
    EXPECT_EQ(deck.getMinSize(), glm::ivec2(12, 14));
    drawRoot(deck, {12, 14});
    EXPECT_EQ(rows[0]->absPos, glm::ivec2(1, 1));
    EXPECT_EQ(rows[1]->absPos, glm::ivec2(1, 8));
    EXPECT_EQ(rows[1]->getCurrentSize(), glm::ivec2(10, 5)); // a margin stretches its child

    Deck<Column, Center> empty(std::vector<Widget*>{});
    EXPECT_EQ(empty.getMinSize(), glm::ivec2(0, 0));
    drawRoot(empty, {10, 10});
}

} // namespace
