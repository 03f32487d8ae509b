// Forms: the shared button row, a field's message line rebuilt when its value
// changes, and the section's background.
#include <gtest/gtest.h>

#include <string>

#include "gui/Color.h"
#include "gui/Form.h"
#include "gui/FormField.h"
#include "gui/FormSection.h"
#include "gui/widgets/BackButton.h"
#include "gui/widgets/Button.h"
#include "render/Font.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

namespace {

using testutil::ProbeWidget;

class FormTest : public testutil::GuiTest {};

TEST_F(FormTest, ConfirmAndBackShareTheRow) {
    Form form("Title", new ProbeWidget("body"), Layout::WithProportion<1>{}, new Button("A long caption", [] {}),
              Layout::WithProportion<1>{}, new BackButton("X"));
    drawRoot(form, {200, 100});
    // Each button's outline (its second rectangle) spans half the row.
    std::vector<int> widths;
    for (const auto& rect : recorder.solids())
        if (rect.size.y == 13 && rect.size.x >= 90) widths.push_back(rect.size.x);
    EXPECT_EQ(widths, (std::vector<int>{100, 100}));
    // Without bottom widgets the row is empty and 0 high.
    Form bare("Title", new ProbeWidget("body", {10, 10}));
    EXPECT_EQ(bare.getMinSize().y, (7 + 2 + 4) + (10 + 4));
}

TEST_F(FormTest, MessageLineFollowsTheValue) {
    std::string value;
    int asked = 0;
    FormField field("Name:", value, new ProbeWidget("editor"), [&] {
        ++asked;
        return value.empty() ? std::string("Empty!") : std::string();
    });
    drawRoot(field, {100, 40});
    EXPECT_EQ(asked, 1);
    auto message = recorder.findText(Font::generic, "Empty!");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->color, Color::error);
    EXPECT_TRUE(recorder.findText(Font::generic, "Name:"));
    drawRoot(field, {100, 40});
    EXPECT_EQ(asked, 1); // the value did not change
    value = "x";
    value.clear(); // changed and back before the next layout
    drawRoot(field, {100, 40});
    EXPECT_EQ(asked, 1);
    value = "x";
    drawRoot(field, {100, 40});
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(recorder.findText(Font::generic, "Empty!"));
}

TEST_F(FormTest, SectionPaintsInsideItsRim) {
    FormSection section(new ProbeWidget("content"));
    drawRoot(section, {50, 30});
    auto solids = recorder.solids();
    ASSERT_FALSE(solids.empty());
    EXPECT_EQ(solids[0].position, glm::ivec2(2, 2));
    EXPECT_EQ(solids[0].size, glm::ivec2(46, 26));
    EXPECT_EQ(solids[0].color, Color::sectionBackground);
    EXPECT_EQ(solids[1].position, glm::ivec2(4, 4)); // the content, 4 in
}

} // namespace
