// The item extractor's panel on the host: a mode it does not know and a
// store its source does not offer are refused and change nothing; a mode
// change keeps the extractor's next slot; the source's stores reach the
// client once per change of source.
#include <gtest/gtest.h>

#include "machines/MItemExtractor.h"
#include "panels/ItemExtractorController.h"
#include "support/MachinePanelWorld.h"

namespace item_extractor_controller_test {

using Mode = ExtractionContext::Mode;

struct ExtractorScene {
    testutil::MachinePanelWorld w;
    std::shared_ptr<MItemExtractor> extractor;
    ItemExtractorController* panel = nullptr;

    ExtractorScene() {
        w.world->place({0, 0, 0}, "main:electricFurnace");
        w.world->put({1, 0, 0}, "main:itemExtractor", static_cast<uint8_t>(Side::East.asNumber()));
        extractor = w.world->machineAt<MItemExtractor>({1, 0, 0});
        w.world->steps(1);
        panel = w.rightClick<ItemExtractorController>({1, 0, 0});
        w.stepPanel();
    }
};

TEST(ItemExtractorControllerTest, RefusedModesAndStoresChangeNothing) {
    ExtractorScene scene;
    ASSERT_NE(scene.panel, nullptr);
    ExtractionContext& context = scene.extractor->extractionContext;
    context.nextSlot = 3;
    const struct {
        const char* name;
        std::function<void(ItemExtractorController&)> call;
        Mode mode;
        std::string store;
    } cases[] = {
        {"mode 2", [](auto& p) { p.setMode(static_cast<Mode>(2)); }, Mode::FirstNonEmpty, "output"},
        {"mode past 32 bits of sense", [](auto& p) { p.setMode(static_cast<Mode>(0xFFFFFFFFu)); }, Mode::FirstNonEmpty,
         "output"},
        {"a store the furnace does not offer", [](auto& p) { p.setStoreName("input"); }, Mode::FirstNonEmpty, "output"},
        {"no store", [](auto& p) { p.setStoreName(""); }, Mode::FirstNonEmpty, "output"},
        {"alternating, taken", [](auto& p) { p.setMode(Mode::Alternating); }, Mode::Alternating, "output"},
    };
    for (const auto& c : cases) {
        c.call(*scene.panel);
        EXPECT_EQ(context.mode, c.mode) << c.name;
        EXPECT_EQ(context.storeName, c.store) << c.name;
        EXPECT_EQ(context.nextSlot, 3u) << c.name;
    }
}

TEST(ItemExtractorControllerTest, TheSourcesStoresReachTheClientOncePerSource) {
    ExtractorScene scene;
    ASSERT_NE(scene.panel, nullptr);
    EXPECT_EQ(scene.panel->sourceBlockId, static_cast<uint32_t>(scene.extractor->getSourceBlockId()));
    ASSERT_EQ(scene.panel->storeOptions.size(), 1u);
    EXPECT_EQ(scene.panel->storeOptions[0].value, "output");
    EXPECT_EQ(scene.w.log.with("Got extraction stores, blockId=").size(), 1u);
    scene.w.stepPanel();
    EXPECT_EQ(scene.w.log.with("Got extraction stores, blockId=").size(), 1u) << "no change, no push";
    scene.w.world->put({0, 0, 0}, "main:air");
    scene.w.world->steps(1);
    // The player steps with the world; reopen when the step closed nothing.
    if (!scene.w.panel()) scene.panel = scene.w.rightClick<ItemExtractorController>({1, 0, 0});
    scene.w.stepPanel();
    EXPECT_EQ(scene.panel->sourceBlockId, 0u);
    EXPECT_TRUE(scene.panel->storeOptions.empty());
}

} // namespace item_extractor_controller_test
