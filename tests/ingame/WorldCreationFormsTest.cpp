// The world types' creation forms: the survival seed and the flat layers,
// edited as a theme code, a preset theme or a list of layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Widget.h"
#include "ingame/FlatWorldCreationForm.h"
#include "ingame/SurvivalWorldCreationForm.h"
#include "ingame/WorldTypeCreationForm.h"
#include "render/Font.h"
#include "support/WorldgenFixtures.h"
#include "support/client/GuiTest.h"
#include "worldgen/FlatWorldType.h"
#include "worldgen/SurvivalWorldType.h"

namespace {

using Layers = std::vector<FlatWorldGenerator::LayerSpec>;

class WorldCreationFormsTest : public testutil::GuiTest {
protected:
    // Open popups are static state of Widget and would outlive the test, so they are closed and
    // cleaned up while the GUI fixture is still in place.
    void TearDown() override {
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        GuiTest::TearDown();
    }
    // Returns an empty list when the form gives no flat settings, which looks the same as a theme
    // without layers. Tests that expect no layers therefore also check bottomOf, which returns an
    // empty string in that case.
    static Layers layersOf(FlatWorldCreationForm& form) {
        auto settings = std::dynamic_pointer_cast<FlatWorldType::Settings>(form.makeSettings());
        return settings ? settings->getLayers() : Layers{};
    }
    static std::string bottomOf(FlatWorldCreationForm& form) {
        auto settings = std::dynamic_pointer_cast<FlatWorldType::Settings>(form.makeSettings());
        return settings ? settings->getBottomBlock() : "";
    }
    // Clicks the first drawn text of the widget (as the screen draws it at the size).
    bool clickText(Widget& widget, const std::string& text, glm::ivec2 size, glm::ivec2 shift = {1, 1}) {
        // The text can be found only after a frame has been drawn. The click lands at the text's
        // position plus the shift, by default one pixel inside; false means the text was not
        // drawn.
        drawRoot(widget, size);
        auto found = recorder.findText(Font::generic, text);
        if (!found) return false;
        widget.onMouseMoved(found->position + shift);
        widget.onMouseDown(1);
        widget.onMouseUp(1);
        return true;
    }

    // The block names used by the theme codes below. "main:nothing" is not among them, and the
    // codes that use it are expected to be refused.
    testutil::ScopedBlockNames blocks{{"main:grass", "main:dirt", "main:stone", "main:sand", "main:stoneMarble",
                                       "main:stoneBasalt"}};
};

TEST_F(WorldCreationFormsTest, FormsByWorldType) {
    std::unique_ptr<WorldTypeCreationForm> survival(WorldTypeCreationForm::make("main:survival", [] {}));
    std::unique_ptr<WorldTypeCreationForm> flat(WorldTypeCreationForm::make("main:flat", [] {}));
    EXPECT_TRUE(dynamic_cast<SurvivalWorldCreationForm*>(survival.get()));
    EXPECT_TRUE(dynamic_cast<FlatWorldCreationForm*>(flat.get()));
    // An unknown world type gives null, not some default form, so a caller has to check the
    // result.
    EXPECT_EQ(WorldTypeCreationForm::make("main:other", [] {}), nullptr);
}

// The seed reads as std::stoull reads it.
TEST_F(WorldCreationFormsTest, SurvivalSeedText) {
    SurvivalWorldCreationForm form([] {});
    EXPECT_TRUE(form.isAcceptable()); // a random seed to begin with
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "42abc" gives 42. 18446744073709551615 is the largest 64-bit value; one more overflows and
    // is refused, as is text without a number. For refused texts the seed column is not looked at.
    struct Case {
        const char* text;
        bool acceptable;
        uint64_t seed;
    } cases[] = {
        {"42", true, 42},
        {"  42", true, 42},
        {"42abc", true, 42},
        {"18446744073709551615", true, 18446744073709551615ull},
        {"18446744073709551616", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"-", false, 0},
    };
    // One form serves all the cases, the valid ones first, so a refused text must yield null
    // settings and not the seed accepted before it.
    for (const Case& c : cases) {
        form.seedText = c.text;
        EXPECT_EQ(form.isAcceptable(), c.acceptable) << c.text;
        auto settings = std::dynamic_pointer_cast<SurvivalWorldType::Settings>(form.makeSettings());
        EXPECT_EQ(settings != nullptr, c.acceptable) << c.text;
        if (settings) {
            EXPECT_EQ(settings->getSeed(), c.seed) << c.text;
        }
        drawRoot(form, {200, 60});
        EXPECT_EQ(recorder.findText(Font::generic, "The seed must be a number.").has_value(), !c.acceptable)
            << c.text;
    }
}

TEST_F(WorldCreationFormsTest, FlatStartsWithGrassDirtAndStone) {
    FlatWorldCreationForm form;
    EXPECT_TRUE(form.isAcceptable());
    // Layers run from the top down and the bottom block is kept apart from them, without a count.
    // As a code this start reads "main:grass*1;main:dirt*15;main:stone".
    EXPECT_EQ(layersOf(form), (Layers{{"main:grass", 1}, {"main:dirt", 15}}));
    EXPECT_EQ(bottomOf(form), "main:stone");
}

// Theme codes as typed: the layers they give, or (invalid) the previous ones.
TEST_F(WorldCreationFormsTest, FlatThemeCodes) {
    const Layers start{{"main:grass", 1}, {"main:dirt", 15}};
    // A valid code is a run of name*count layers split by semicolons, then one bare block name for
    // the bottom: "main:dirt*3;main:stone" is three levels of dirt on stone. The count must be
    // given and lie between 1 and 4294967295; 0 and 4294967296 are both refused.
    struct Case {
        const char* code;
        bool valid;
        Layers layers;
        std::string bottom;
    } cases[] = {
        {"main:sand", true, {}, "main:sand"},
        {"main:dirt*3;main:stone", true, {{"main:dirt", 3}}, "main:stone"},
        {"main:dirt*4294967295;main:sand", true, {{"main:dirt", 4294967295u}}, "main:sand"},
        {"", false, start, "main:stone"},
        {"main:sand;", false, start, "main:stone"},
        {";main:sand", false, start, "main:stone"},
        {"main:dirt*0;main:stone", false, start, "main:stone"},
        {"main:dirt*4294967296;main:stone", false, start, "main:stone"},
        {"main:dirt*1*2;main:stone", false, start, "main:stone"},
        {"main:dirt;main:stone", false, start, "main:stone"},
        {"*2;main:stone", false, start, "main:stone"},
        {"main:dirt*;main:stone", false, start, "main:stone"},
        {"main:dirt*x;main:stone", false, start, "main:stone"},
        {"main:nothing*1;main:stone", false, start, "main:stone"},
        {"main:stone*2", false, start, "main:stone"},
        {"main:nothing", false, start, "main:stone"},
    };
    for (const Case& c : cases) {
        // A new form for each case, so that a refused code falls back to the starting layers and
        // not to those of the case before.
        FlatWorldCreationForm form;
        form.themeCode = c.code;
        // The tests call this after setting themeCode directly. A refused code leaves layers and
        // bottom block as they were, clears themeCodeValid and makes the form show the message
        // checked below.
        form.parseThemeCode();
        EXPECT_EQ(form.themeCodeValid, c.valid) << c.code;
        EXPECT_EQ(layersOf(form), c.layers) << c.code;
        EXPECT_EQ(bottomOf(form), c.bottom) << c.code;
        drawRoot(form, {300, 120});
        EXPECT_EQ(recorder.findText(Font::generic, "Invalid theme code.").has_value(), !c.valid) << c.code;
    }
}

// A new code with as many layers as before gives a new list: the layer
// editor shows and edits the new layers, never the list it was made from.
TEST_F(WorldCreationFormsTest, FlatLayerEditorFollowsACodeOfTheSameLayerCount) {
    FlatWorldCreationForm form;
    const glm::ivec2 size{300, 120};
    drawRoot(form, size);
    EXPECT_TRUE(recorder.findText(Font::generic, "15"));
    // Two layers, as many as the starting grass and dirt, so a check of the layer count alone
    // would not notice that the list has changed.
    form.themeCode = "main:sand*7;main:stoneMarble*9;main:stone";
    form.parseThemeCode();
    drawRoot(form, size);
    EXPECT_TRUE(recorder.findText(Font::generic, "7"));
    EXPECT_TRUE(recorder.findText(Font::generic, "9"));
    EXPECT_FALSE(recorder.findText(Font::generic, "15"));
    // The first layer's delete button edits the new list.
    Material::trash.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    drawRoot(form, size);
    std::vector<glm::ivec2> trash;
    for (const auto& rect : recorder.rects)
        if (rect.material == &Material::trash) trash.push_back(rect.position);
    // One delete button for each layer, in layer order; the bottom block has none.
    ASSERT_EQ(trash.size(), 2u);
    form.onMouseMoved(trash[0] + glm::ivec2(1, 1));
    form.onMouseDown(1);
    form.onMouseUp(1);
    // Deleting the first entry removes sand*7 and leaves the marble. The button rewrites both the
    // code and the layers, so the two are checked together.
    EXPECT_EQ(form.themeCode, "main:stoneMarble*9;main:stone");
    EXPECT_EQ(layersOf(form), (Layers{{"main:stoneMarble", 9}}));
}

// The selector's text follows the parsed theme: the starting layers show as "Grasslands", bare
// sand as "Desert", and two levels of dirt on sand match no preset and show as "(Custom)".
TEST_F(WorldCreationFormsTest, FlatThemeSelectorShowsPresetsOrCustom) {
    FlatWorldCreationForm form;
    drawRoot(form, {300, 120});
    EXPECT_TRUE(recorder.findText(Font::generic, "Grasslands"));
    form.themeCode = "main:sand";
    form.parseThemeCode();
    drawRoot(form, {300, 120});
    EXPECT_TRUE(recorder.findText(Font::generic, "Desert"));
    form.themeCode = "main:dirt*2;main:sand";
    form.parseThemeCode();
    drawRoot(form, {300, 120});
    EXPECT_TRUE(recorder.findText(Font::generic, "(Custom)"));
    // Choosing "Desert" from the drop-down: sand at every level, no layers.
    ASSERT_TRUE(clickText(form, "(Custom)", {300, 120}));
    ASSERT_TRUE(Widget::anyPopupsOpen());
    // The open drop-down is a widget of its own, so it is drawn and clicked directly, not through
    // the form.
    Widget* popup = Widget::getTopPopup();
    drawRoot(*popup, {300, 120});
    auto desert = recorder.findText(Font::generic, "Desert");
    ASSERT_TRUE(desert);
    popup->onMouseMoved(desert->position + glm::ivec2(1, 1));
    popup->onMouseDown(1);
    popup->onMouseUp(1);
    // Choosing a preset writes its code into the form and applies it at once, with no call to
    // parseThemeCode here.
    EXPECT_EQ(form.themeCode, "main:sand");
    EXPECT_EQ(layersOf(form), Layers{});
    EXPECT_EQ(bottomOf(form), "main:sand");
}

// The layer list's buttons rewrite the code; moving the first layer up or
// the last down is impossible.
TEST_F(WorldCreationFormsTest, FlatLayerListEditsTheCode) {
    FlatWorldCreationForm form;
    const glm::ivec2 size{300, 120};
    drawRoot(form, size);
    // The rows' buttons carry tool tips; find them by hovering is slow, so by
    // their icons: up, down and delete of each layer in order.
    auto buttonsOf = [&](Material& icon) {
        // Draws anew on each call because a press may add, remove or move rows, which would make
        // earlier positions stale.
        drawRoot(form, size);
        std::vector<glm::ivec2> places;
        // Rectangles are recorded in the order they are drawn, so index i belongs to layer i.
        // Disabled buttons must draw their icon too, or the indices used below would shift.
        for (const auto& rect : recorder.rects)
            if (rect.material == &icon) places.push_back(rect.position);
        return places;
    };
    auto press = [&](glm::ivec2 at) {
        form.onMouseMoved(at + glm::ivec2(1, 1));
        form.onMouseDown(1);
        form.onMouseUp(1);
    };
    // The buttons are found by their icons, so the icons get pixels before the first search.
    Material::moveUp.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    Material::moveDown.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    Material::trash.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    Material::create.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));

    press(buttonsOf(Material::moveUp)[0]); // disabled on the first layer
    EXPECT_EQ(form.themeCode, "main:grass*1;main:dirt*15;main:stone");
    press(buttonsOf(Material::moveDown)[1]); // disabled on the last
    EXPECT_EQ(form.themeCode, "main:grass*1;main:dirt*15;main:stone");
    // Swaps the first two layers: grass goes below dirt, and the bottom block stays last.
    press(buttonsOf(Material::moveDown)[0]);
    EXPECT_EQ(form.themeCode, "main:dirt*15;main:grass*1;main:stone");
    // The new layer is added at the end of the list, just above the bottom block, with a count of
    // 1.
    press(buttonsOf(Material::create)[0]); // "New layer..."
    EXPECT_EQ(form.themeCode, "main:dirt*15;main:grass*1;main:stone*1;main:stone");
    // After each deletion the next layer becomes the first, so pressing index 0 three times
    // removes all three layers.
    press(buttonsOf(Material::trash)[0]);
    press(buttonsOf(Material::trash)[0]);
    press(buttonsOf(Material::trash)[0]);
    // With no layers left the code is just the bottom block's name, which is still valid.
    EXPECT_EQ(form.themeCode, "main:stone");
    EXPECT_TRUE(form.themeCodeValid);
    EXPECT_EQ(layersOf(form), Layers{});
    EXPECT_TRUE(buttonsOf(Material::trash).empty());
}

} // namespace
