// Item stacks drawn into a recording GUI device: each kind's icon with its
// level or wear bar, the count label, and the kinds' tool-tip lines.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/BlockRegistry.h"
#include "content/Fluid.h"
#include "content/FluidRegistry.h"
#include "gui/Color.h"
#include "gui/ItemDrawing.h"
#include "gui/ToolTip.h"
#include "items/Axe.h"
#include "items/Backpack.h"
#include "items/BasicItem.h"
#include "items/Battery.h"
#include "items/Capsule.h"
#include "items/Chisel.h"
#include "items/ElectricDrill.h"
#include "items/FissionCell.h"
#include "items/Food.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"
#include "items/Jetpack.h"
#include "items/MemoryChip.h"
#include "items/Pickaxe.h"
#include "items/Shoes.h"
#include "machines/MachineConfig.h"
#include "render/BlockLoadingTasks.h"
#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "support/AssetFixture.h"
#include "support/client/GuiRecorder.h"

namespace item_drawing_test {

// Writes the low byte first by shifting, so the bytes come out the same whatever the host's byte
// order. 4999 is 0x1387 and becomes 87 13 00 00.
std::vector<uint8_t> le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// Gives the stack the state encoded by the bytes.
void decodeState(const Item& kind, ItemStack& stack, const std::vector<uint8_t>& bytes) {
    // The kind must consume exactly the bytes given, so a state of the wrong length fails here
    // with the kind's name. A failed ASSERT leaves only this helper; the calling test carries on
    // with the stack as it is.
    ASSERT_EQ(kind.deserializeState(bytes.data(), bytes.size(), stack), bytes.size()) << kind.getName();
}

// One drawn rectangle, as the tests read it.
struct Drawn {
    // Compared by address: two materials with equal pixels still count as different.
    const Material* material;
    glm::ivec2 position, size;
    glm::vec4 color;
    // Stays at 0,0 unless draw() copies a recorded value, so expectations may leave it out.
    glm::ivec2 texPosition{0, 0};
    // Compares every field, the colour's floats exactly, so an expected colour has to be computed
    // to the same bits as the drawn one.
    bool operator==(const Drawn&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print mismatching rectangles.
// It has to stay in the namespace of Drawn for that. A null material or a null name prints as "?".
std::ostream& operator<<(std::ostream& out, const Drawn& d) {
    return out << (d.material && d.material->getName() ? d.material->getName() : "?") << " at " << d.position.x
               << "," << d.position.y << " size " << d.size.x << "," << d.size.y << " colour " << d.color.r << ","
               << d.color.g << "," << d.color.b << "," << d.color.a << " texel " << d.texPosition.x << ","
               << d.texPosition.y;
}

const glm::vec4 white(1, 1, 1, 1);
const glm::vec4 black(0, 0, 0, 1);

// The materials and the counter font are static objects prepared once for the whole suite, while
// each test gets its own recorder and painter. Tests draw through draw() and read either the
// returned rectangles or the recorder's texts.
class ItemDrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ItemDrawing::registerAll();
        Material::white.setPixels(1, 1, {255, 255, 255, 255});
        // Opaque 8 x 8 pixels set in memory stand for the real textures. The size matters: the
        // expected icons are 8 x 8, and the bars are placed against those edges.
        for (Material* m : {&Material::stick, &Material::battery, &Material::chargedBattery, &Material::stonePickaxe,
                            &Material::chisel, &Material::uraniumFissionCell, &Material::electricDrill,
                            &Material::runningShoes, &Material::memoryChip, &Material::memoryChipColorLabel,
                            &Material::backpack, &Material::apple})
            m->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        // The counter font: digits 3 pixels wide, one pixel apart.
        files = new testutil::AssetFixture;
        // The ranges are hexadecimal code points: 30 to 39 are the digits 0 to 9. Ten glyphs 3
        // pixels wide fill columns 0 to 29, the replacement character FFFD starts at 30, and so
        // the sheet is 33 wide and 5 high.
        files->text("fonts/counter/counter.def",
                    "glyphHeight 5\nsheet s\nrange 30..39 at 0,0 width=3\nrange FFFD..FFFD at 30,0 width=3\n");
        files->png("fonts/counter/s.png", 33, 5);
        std::atomic<uint32_t> progress{0};
        // load() reports failure as text, so an empty string means the font loaded.
        ASSERT_EQ(Font::counter.load("counter", progress), "");
    }
    static void TearDownTestSuite() {
        // Clearing the pointer after the delete keeps the static member from dangling once the
        // suite is over.
        delete files;
        files = nullptr;
    }

    // Draws the stack at (20, 30) and returns every rectangle drawn.
    std::vector<Drawn> draw(const ItemStack& stack) {
        // A test draws many stacks with one recorder, so without this the rectangles of earlier
        // cases would pile up in the result.
        recorder.clear();
        painter.begin(100, 100);
        // A half-transparent grey is left in the shared colour on purpose. An icon drawn without
        // setting its own colour would come out grey, and the tests' check for white afterwards
        // shows that drawing reset it.
        GuiPainter::color = glm::vec4(0.5f, 0.5f, 0.5f, 0.5f);
        stack.draw(painter, 20, 30);
        std::vector<Drawn> out;
        for (const auto& r : recorder.rects) {
            Drawn d{r.material, r.position, r.size, r.color};
            // Plain white rectangles keep the default texture position whatever was recorded, so
            // the bars' expectations need not state one.
            if (r.material != &Material::white)
                d.texPosition = r.texPosition;
            out.push_back(d);
        }
        return out;
    }

    // Returns the lines by value, since the tool tip they are collected in ends with this call.
    static std::vector<ToolTip::Line> linesOf(const ItemStack& stack) {
        ToolTip tip;
        stack.getExtraToolTipLines(tip);
        return tip.getLines();
    }

    // Static because the suite's set-up and tear-down, which create and delete it, are static too.
    static testutil::AssetFixture* files;
    // Must be declared before the painter: members are initialised in order of declaration, and
    // the painter is built from this recorder.
    testutil::GuiRecorder recorder;
    GuiPainter painter{recorder};
};
testutil::AssetFixture* ItemDrawingTest::files = nullptr;

TEST_F(ItemDrawingTest, KindsDrawTheirIconWithTheirBar) {
    Battery battery("main:battery");
    Pickaxe pickaxe("main:stonePickaxe", "stonePickaxe", 128, 2.0f, "Stone Pickaxe", true);
    FissionCell cell("main:uraniumFissionCell", "Uranium Fission Cell", "uraniumFissionCell", "main:refu", 700, 360);
    ElectricDrill drill("main:electricDrill");
    Shoes shoes("main:runningShoes", "Running Shoes", "runningShoes", 5184000, 0.03f);
    const Material* chargedBattery = &Material::chargedBattery;
    const Material* wh = &Material::white;

    // The battery's rows are charge x 8 / 5000, rounded down and drawn from the bottom. 4999 J
    // gives 7 rows, so the rectangle starts at y 31 and at texture row 1; 5000 J gives all 8. 624
    // J gives 0, and no rectangle is expected at all.
    struct Case {
        const char* what;
        Item* kind;
        // The number's meaning depends on the kind: for the battery and the drill it is the charge
        // held, for the pickaxe, the cell and the shoes the wear so far. 58 on a pickaxe of 128
        // uses leaves 70.
        std::vector<uint8_t> state;
        // Wear bars are a black background and then a bar of left x 8 / total pixels, rounded
        // down: 70 of 128 gives 4, and shoes one step worn already show 7. The colours change near
        // a fifth: 26 of 128 (20.3%) is medium, 25 (19.5%) is low. A worn-out tool still gets its
        // bar, 0 wide, while an unworn one has neither rectangle. The drill's bar grows upwards:
        // 10000 of 20000 J is 4 rows, from y 34 to 38.
        std::vector<Drawn> bar; // after the icon in white at (20, 30)
    } cases[] = {
        {"battery 4999 J", &battery, le32(4999), {{chargedBattery, {20, 31}, {8, 7}, white, {0, 1}}}},
        {"battery full", &battery, le32(5000), {{chargedBattery, {20, 30}, {8, 8}, white, {0, 0}}}},
        {"battery 624 J", &battery, le32(624), {}},
        {"new pickaxe", &pickaxe, le32(0), {}},
        {"pickaxe 70 left",
         &pickaxe,
         le32(58),
         {{wh, {20, 37}, {8, 1}, black}, {wh, {20, 37}, {4, 1}, Color::toolUsesLeftHigh}}},
        {"pickaxe 26 left",
         &pickaxe,
         le32(102),
         {{wh, {20, 37}, {8, 1}, black}, {wh, {20, 37}, {1, 1}, Color::toolUsesLeftMedium}}},
        {"pickaxe 25 left",
         &pickaxe,
         le32(103),
         {{wh, {20, 37}, {8, 1}, black}, {wh, {20, 37}, {1, 1}, Color::toolUsesLeftLow}}},
        {"pickaxe worn out",
         &pickaxe,
         le32(128),
         {{wh, {20, 37}, {8, 1}, black}, {wh, {20, 37}, {0, 1}, Color::toolUsesLeftLow}}},
        {"cold cell", &cell, le32(0), {}},
        {"cell half spent",
         &cell,
         le32(180),
         {{wh, {20, 36}, {8, 2}, black}, {wh, {20, 36}, {4, 2}, Color::warning}}},
        {"cell at its last overheat",
         &cell,
         le32(359),
         {{wh, {20, 36}, {8, 2}, black}, {wh, {20, 36}, {0, 2}, Color::warning}}},
        {"empty drill", &drill, le32(0), {{wh, {27, 30}, {1, 8}, black}, {wh, {27, 38}, {1, 0}, Color::toolUsesLeftHigh}}},
        {"half charged drill",
         &drill,
         le32(10000),
         {{wh, {27, 30}, {1, 8}, black}, {wh, {27, 34}, {1, 4}, Color::toolUsesLeftHigh}}},
        {"new shoes", &shoes, le32(0), {}},
        {"shoes one step worn",
         &shoes,
         le32(1),
         {{wh, {20, 37}, {8, 1}, black}, {wh, {20, 37}, {7, 1}, Color::toolUsesLeftHigh}}},
    };
    for (const Case& c : cases) {
        ItemStack stack(c.kind);
        decodeState(*c.kind, stack, c.state);
        // The icon comes first and the bar after it. The vectors are compared in order, so a bar
        // drawn beneath its icon, or an extra rectangle, fails.
        std::vector<Drawn> expected{{ItemDrawing::iconOf(*c.kind), {20, 30}, {8, 8}, white, {0, 0}}};
        expected.insert(expected.end(), c.bar.begin(), c.bar.end());
        EXPECT_EQ(draw(stack), expected) << c.what;
        EXPECT_EQ(GuiPainter::color, white) << c.what;
    }
}

// Fluid containers show their level: a capsule a column of its fluid's
// texture (c = amount x 5 / capacity rows, from the bottom of the texture's
// repeat), a jetpack a fuel column on its right edge.
TEST_F(ItemDrawingTest, FluidContainersDrawTheirLevel) {
    fluidRegistry.registerAllFluids();
    // The destructor empties the fluid registry on every way out of the test, including the early
    // return of a failed ASSERT, so the fluids do not leak into later tests.
    struct Unregister {
        ~Unregister() { fluidRegistry.shutdown(); }
    } unregister;
    // The fluids' 8 x 8 textures, made as the loading screen makes them (the
    // tasks before the last, the palette's).
    std::vector<BlockLoadingTasks::Task> tasks;
    BlockLoadingTasks::addLoadingTasks(blockRegistry, tasks);
    std::atomic<uint32_t> progress{0};
    // Written as i + 1 < size so that an empty list runs nothing; size() - 1 would wrap round to a
    // huge number.
    for (size_t i = 0; i + 1 < tasks.size(); ++i) tasks[i](progress);
    // These raw pointers identify the textures in the expectations and are used only before the
    // guard above shuts the registry down.
    const Material* water = fluidRegistry.getFluidByName("main:water")->getMaterial().get();
    const Material* refu = fluidRegistry.getFluidByName("main:refu")->getMaterial().get();
    // The null checks come first, so height() is not called on a null pointer. The height of 8 is
    // what the expected texture rows rest on: they are 8 - c.
    ASSERT_TRUE(water && refu && water->height() == 8 && refu->height() == 8);
    for (Material* m : {&Material::capsuleSmallTin, &Material::capsuleLargeLead, &Material::jetpack})
        m->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));

    Capsule small("main:capsuleSmallTin", CapsuleSize::Small, CapsuleTier::Tin, "capsuleSmallTin");
    Capsule large("main:capsuleLargeLead", CapsuleSize::Large, CapsuleTier::Lead, "capsuleLargeLead");
    Jetpack jetpack("main:jetpack");
    const Material* wh = &Material::white;
    struct Case {
        const char* what;
        Item* kind;
        const char* fluid;
        int amount;
        // For the small capsule of 5000, 2500 x 5 / 5000 rounds down to 2 rows: y is 37 - 2 = 35
        // and the texture row 8 - 2 = 6. 999 gives 0 rows, yet a rectangle of height 0 is still
        // expected, unlike for the empty capsule. The large one holds 20000, so 8000 is 2 rows
        // too, but 4 pixels wide instead of 2. The jetpack's column is amount x 8 / 10000: 5000
        // gives 4 rows from y 34.
        std::vector<Drawn> level; // after the icon in white at (20, 30)
    } cases[] = {
        {"empty small capsule", &small, nullptr, 0, {}},
        {"small capsule under a fifth", &small, "main:water", 999, {{water, {23, 37}, {2, 0}, white, {0, 8}}}},
        {"half full small capsule", &small, "main:water", 2500, {{water, {23, 35}, {2, 2}, white, {0, 6}}}},
        {"full small capsule", &small, "main:water", 5000, {{water, {23, 32}, {2, 5}, white, {0, 3}}}},
        {"full large capsule", &large, "main:refu", 20000, {{refu, {22, 32}, {4, 5}, white, {0, 3}}}},
        {"large capsule at two fifths", &large, "main:refu", 8000, {{refu, {22, 35}, {4, 2}, white, {0, 6}}}},
        {"empty jetpack",
         &jetpack,
         nullptr,
         0,
         {{wh, {27, 30}, {1, 8}, black}, {wh, {27, 38}, {1, 0}, Color::toolUsesLeftHigh}}},
        {"half fuelled jetpack",
         &jetpack,
         "main:petrol",
         5000,
         {{wh, {27, 30}, {1, 8}, black}, {wh, {27, 34}, {1, 4}, Color::toolUsesLeftHigh}}},
        {"full jetpack",
         &jetpack,
         "main:petrol",
         10000,
         {{wh, {27, 30}, {1, 8}, black}, {wh, {27, 30}, {1, 8}, Color::toolUsesLeftHigh}}},
    };
    for (const Case& c : cases) {
        ItemStack stack(c.kind);
        if (c.fluid) {
            // pushFluid returns the amount it took, so equality proves the stack really reached
            // the level of the case. The cast to a reference throws std::bad_cast for a kind that
            // holds no fluid, so such a kind may only appear with a null fluid.
            ASSERT_EQ(dynamic_cast<IFluidContainingItem&>(*c.kind).pushFluid(stack, c.fluid, c.amount), c.amount)
                << c.what;
        }
        std::vector<Drawn> expected{{ItemDrawing::iconOf(*c.kind), {20, 30}, {8, 8}, white, {0, 0}}};
        expected.insert(expected.end(), c.level.begin(), c.level.end());
        EXPECT_EQ(draw(stack), expected) << c.what;
        EXPECT_EQ(GuiPainter::color, white) << c.what;
    }
}

TEST_F(ItemDrawingTest, IconsAreTheMaterialsTheKindsName) {
    BasicItem stick("main:stick", "Stick", "stick");
    Battery battery("main:battery");
    Pickaxe pickaxe("main:stonePickaxe", "stonePickaxe", 128, 2.0f, "Stone Pickaxe", true);
    Chisel chisel("main:chisel");
    Food apple("main:apple", "Apple", "apple", 7200, 3600);
    BasicItem unknown("main:noSuchThing", "Nothing", "noSuchThing");
    unknown.setMaxStackSize(1); // no count label either
    EXPECT_EQ(ItemDrawing::iconOf(stick), &Material::stick);
    EXPECT_EQ(ItemDrawing::iconOf(battery), &Material::battery);
    EXPECT_EQ(ItemDrawing::iconOf(pickaxe), &Material::stonePickaxe);
    EXPECT_EQ(ItemDrawing::iconOf(chisel), &Material::chisel);
    EXPECT_EQ(ItemDrawing::iconOf(apple), &Material::apple);
    // A kind whose material does not exist draws nothing.
    EXPECT_EQ(ItemDrawing::iconOf(unknown), nullptr);
    EXPECT_TRUE(draw(ItemStack(&unknown)).empty());
    // A default-constructed stack must draw nothing either.
    EXPECT_TRUE(draw(ItemStack()).empty());
}

TEST_F(ItemDrawingTest, EveryKindOfTheTableHasAnIcon) {
    // Empties the table first, so the result does not depend on what was registered before this
    // test.
    itemRegistry.shutdown();
    itemRegistry.registerAllItems();
    // Without this the loop below would pass on an empty or barely filled table.
    ASSERT_GT(itemRegistry.getNamesInOrder().size(), 100u);
    for (const std::string& name : itemRegistry.getNamesInOrder()) {
        if (name != "main:block") { // drawn with its block's icon
            // EXPECT rather than ASSERT, so one run names every kind that lacks an icon.
            EXPECT_NE(ItemDrawing::iconOf(*itemRegistry.getItemByName(name)), nullptr) << name;
        }
    }
    itemRegistry.shutdown();
}

TEST_F(ItemDrawingTest, TintedIcons) {
    MemoryChip chip("main:memoryChip");
    ItemStack blank(&chip);
    // A chip with nothing saved draws its icon alone; the label layer appears only after save()
    // below.
    EXPECT_EQ(draw(blank), (std::vector<Drawn>{{&Material::memoryChip, {20, 30}, {8, 8}, white}}));

    ItemStack saved(&chip);
    MachineConfig config;
    config.blockName = "main:electricFurnace";
    config.displayName = "Electric Furnace";
    chip.save(saved, config, RGBABytes{51, 102, 204, 0});
    // The bytes scale to 0.2, 0.4 and 0.8. The alpha given to save() is 0, yet the label is
    // expected fully opaque.
    const glm::vec4 label(51 / 255.0f, 102 / 255.0f, 204 / 255.0f, 1.0f); // the stored alpha is not used
    EXPECT_EQ(draw(saved), (std::vector<Drawn>{{&Material::memoryChip, {20, 30}, {8, 8}, white},
                                               {&Material::memoryChipColorLabel, {20, 30}, {8, 8}, label}}));

    Backpack backpack("main:backpack");
    ItemStack bag(&backpack);
    // The bytes are red, green, blue and alpha. The bag has no separate label layer: its single
    // icon rectangle takes the tint, again with alpha 1 in place of the stored 40.
    backpack.applyBagTransform(bag, "setColor", {10, 20, 30, 40});
    const glm::vec4 tint(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f);
    EXPECT_EQ(draw(bag), (std::vector<Drawn>{{&Material::backpack, {20, 30}, {8, 8}, tint}}));
    EXPECT_EQ(GuiPainter::color, white);
}

TEST_F(ItemDrawingTest, CountLabelWithItsShadow) {
    BasicItem stick("main:stick", "Stick", "stick");
    Battery battery("main:battery");
    struct Case {
        Item* kind;
        int count;
        std::string text; // empty: no label
        // Digits are 3 wide with a gap of 1, so "12" is 7 wide and starts at 20 + 13 / 2 = 26 in
        // whole numbers. "5" gives 20 + 17 / 2 = 28, and "256", 11 wide, gives 20 + 9 / 2 = 24.
        int x0;           // 20 + (20 - text width) / 2
    } cases[] = {
        {&stick, 5, "5", 28},
        {&stick, 1, "1", 28},
        {&stick, 12, "12", 26},
        {&stick, 256, "256", 24},
        {&battery, 1, "", 0}, // one to a stack: no label
    };
    for (const Case& c : cases) {
        ItemStack stack(c.kind, c.count);
        // The rectangles are not needed here; the call fills the recorder, whose texts are read
        // next.
        draw(stack);
        auto texts = recorder.texts(Font::counter);
        if (c.text.empty()) {
            EXPECT_TRUE(texts.empty()) << c.kind->getName();
            continue;
        }
        // ASSERT, because the loop below indexes four entries: three shadow copies and the text
        // itself.
        ASSERT_EQ(texts.size(), 4u) << c.text;
        // Drawn at (20, 30), the slot's square spans rows 28 to 39: the 5 rows
        // of the digits from 34 and the shadow's row below end on its last row,
        // inside the slot rather than above it, where the slot above's count belongs.
        const glm::ivec2 at[] = {{c.x0 - 5, 34}, {c.x0 - 5, 35}, {c.x0 - 6, 35}, {c.x0 - 6, 34}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(texts[i].text, c.text) << i;
            EXPECT_EQ(texts[i].position, at[i]) << c.text << " " << i;
            EXPECT_EQ(texts[i].color, i < 3 ? Color::solidShadow : white) << c.text << " " << i;
        }
        EXPECT_EQ(GuiPainter::color, white);
    }
}

TEST_F(ItemDrawingTest, ToolTipLines) {
    // Needed before the capsule is filled: the fluid is pushed by name, and the tool tip shows its
    // display name.
    fluidRegistry.registerAllFluids();
    Battery battery("main:battery");
    Capsule capsule("main:capsuleSmallTin", CapsuleSize::Small, CapsuleTier::Tin, "capsuleSmallTin");
    Pickaxe pickaxe("main:stonePickaxe", "stonePickaxe", 128, 2.0f, "Stone Pickaxe", true);
    Axe axe("main:steelAxe", "steelAxe", 512, 16.0f, "Steel Axe");
    Chisel chisel("main:chisel");
    ElectricDrill drill("main:electricDrill");
    Shoes shoes("main:runningShoes", "Running Shoes", "runningShoes", 5184000, 0.03f);
    // The first number is how long the food lasts, at 3600 to the minute: 7200 reads as 2 minutes
    // and the mushroom's 1800 as 0.5.
    Food apple("main:apple", "Apple", "apple", 7200, 3600);
    Food mushroom("main:cookedMushroom", "Cooked Mushroom", "cookedMushroom", 1800, 1800);
    MemoryChip chip("main:memoryChip");
    BasicItem stick("main:stick", "Stick", "stick");

    ItemStack charged(&battery);
    decodeState(battery, charged, le32(4999));
    ItemStack water(&capsule);
    ASSERT_EQ(capsule.pushFluid(water, "main:water", 2500), 2500);
    ItemStack worn(&pickaxe);
    decodeState(pickaxe, worn, le32(58));
    ItemStack axeStack(&axe);
    ItemStack chiselStack(&chisel);
    // All 32 uses are spent, which gives the "0/32" line in the low colour.
    decodeState(chisel, chiselStack, le32(32));
    ItemStack drillStack(&drill);
    decodeState(drill, drillStack, le32(10000));
    ItemStack shoesStack(&shoes);
    // At 60 steps a second, 1 h 2 min 3 s is 3723 s, or 223380 steps. The state holds the steps
    // already worn, hence the subtraction. About 4% is left, so the time is in the low colour.
    decodeState(shoes, shoesStack, le32(5184000 - 223380)); // 1 h 2 min 3 s of steps left
    ItemStack savedChip(&chip);
    MachineConfig config;
    config.blockName = "main:electricFurnace";
    config.displayName = "Electric Furnace";
    chip.save(savedChip, config, RGBABytes{1, 2, 3, 255});

    // colorstr gives the colour as text embedded in the line, so it is part of the compared
    // string; the line's base colour is compared separately.
    const std::string high = TextLayout::colorstr(Color::toolUsesLeftHigh);
    const std::string low = TextLayout::colorstr(Color::toolUsesLeftLow);
    const std::string power = TextLayout::colorstr(Color::toolPower);
    // Switches back to the base colour after a highlighted number in the middle of a line, as in
    // the food's.
    const std::string faded = TextLayout::colorstr(Color::faded);
    struct Case {
        const char* what;
        // Held by value, so each stack has to be given its state before the table is built; later
        // changes to the originals would not show here.
        ItemStack stack;
        std::vector<ToolTip::Line> lines;
    } cases[] = {
        {"battery", charged, {{Color::faded, "4999/5000 J"}}},
        {"capsule of water", water, {{Color::faded, "2500/5000 ml Water"}}},
        {"empty capsule", ItemStack(&capsule), {{Color::faded, "0/5000 ml "}}},
        {"pickaxe", worn, {{Color::faded, "Uses left: " + high + "70/128"}, {Color::faded, "Power: " + power + "2"}}},
        {"axe", axeStack, {{Color::faded, "Uses left: " + high + "512/512"}, {Color::faded, "Power: " + power + "16"}}},
        {"worn-out chisel", chiselStack, {{Color::faded, "Uses left: " + low + "0/32"}}},
        {"drill", drillStack, {{Color::faded, "10000/20000 J"}}},
        {"shoes", shoesStack, {{Color::faded, "Running left: " + low + "1h:02m:03s"}}},
        {"apple", ItemStack(&apple, 3), {{Color::faded, "Feeds you for " + power + "2" + faded + " minutes"}}},
        {"mushroom", ItemStack(&mushroom), {{Color::faded, "Feeds you for " + power + "0.5" + faded + " minutes"}}},
        {"blank chip", ItemStack(&chip), {{Color::faded, "Empty"}}},
        {"saved chip", savedChip, {{Color::actionEmphasis, "Electric Furnace"}}},
        {"plain item", ItemStack(&stick), {}},
        {"empty stack", ItemStack(), {}},
    };
    for (const Case& c : cases) {
        auto lines = linesOf(c.stack);
        // Stops before the loop indexes both lists, which is only valid when they are equally
        // long.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].text) << c.what;
            EXPECT_EQ(lines[i].color, c.lines[i].color) << c.what;
        }
    }
    fluidRegistry.shutdown();
}

TEST_F(ItemDrawingTest, BackpackLabelInItsColour) {
    Backpack backpack("main:backpack");
    ItemStack bag(&backpack);
    auto lines = linesOf(bag);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "No name");
    // Before any colour is set, the line takes whatever colour the bag's own data starts with, so
    // no fixed value is written here.
    EXPECT_EQ(lines[0].color, backpack.extra(bag).color.toNormalizedVec());

    // The label is passed as bytes ending in a zero, which does not show up in the text.
    std::vector<uint8_t> label{'T', 'o', 'o', 'l', 's', 0};
    backpack.applyBagTransform(bag, "setLabel", label);
    backpack.applyBagTransform(bag, "setColor", {10, 20, 30, 40});
    lines = linesOf(bag);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Tools");
    // Here the stored alpha of 40 does count, unlike in the icon's tint, which is drawn with alpha
    // 1.
    EXPECT_EQ(lines[0].color, glm::vec4(10, 20, 30, 40) / 255.0f);
}

} // namespace item_drawing_test
