// The data output table: its two captions and separator over the entries
// in order, each entry a caption over a channel picker and a gap, and a
// pick writing the entry's own channel.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gui/Color.h"
#include "gui/widgets/DataOutputTable.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"

namespace data_output_table_test {

using Choice = std::optional<DataLink::Channel>;

class DataOutputTableTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        sizeChannelIcons();
    }
};

TEST_F(DataOutputTableTest, EntriesFollowTheCaptionsInOrderAndPickTheirOwnChannel) {
    Choice power, finished = DataLink::Channel::Channel1;
    int powerChanges = 0, finishedChanges = 0;
    const glm::vec4 white(1, 1, 1, 1);
    DataOutputTable table(
        new DataOutputTable::Entry(new Label("Enough power", white), power, [&] { ++powerChanges; }),
        new DataOutputTable::Entry(new Label("Item finished", white), finished, [&] { ++finishedChanges; }));
    drawRoot(table, {120, 160});

    std::vector<std::string> captions;
    std::vector<int> tops;
    for (const auto& text : recorder.texts(Font::generic)) {
        captions.push_back(text.text);
        tops.push_back(text.position.y);
    }
    ASSERT_EQ(captions, (std::vector<std::string>{"Data wire to", "activate when...", "Enough power", "Item finished"}));
    for (const auto& text : recorder.texts(Font::generic)) EXPECT_EQ(text.color, white) << text.text;
    // The separator's line lies between the captions and the first entry.
    int line = -1;
    for (const auto& rect : recorder.solids())
        if (rect.color == Color::faded && rect.size.y == 1) line = rect.position.y;
    EXPECT_GT(line, tops[1] + 7);
    EXPECT_LT(line, tops[2]);
    // An entry: its caption (9 high), a gap of 2, the picker (12) and a gap of 10.
    EXPECT_EQ(tops[3] - tops[2], 9 + 2 + 12 + 10);

    // The second entry's magenta toggle (the second magenta icon drawn).
    std::vector<glm::ivec2> magenta;
    for (const auto& rect : recorder.rects)
        if (rect.material == &Material::magentaChannel) magenta.push_back(rect.position);
    ASSERT_EQ(magenta.size(), 2u);
    table.onMouseMoved(magenta[1] + glm::ivec2(2, 2));
    table.onMouseDown(1);
    table.onMouseUp(1);
    EXPECT_EQ(finished, Choice(DataLink::Channel::Channel3));
    EXPECT_EQ(finishedChanges, 1);
    EXPECT_EQ(power, std::nullopt);
    EXPECT_EQ(powerChanges, 0);
}

} // namespace data_output_table_test
