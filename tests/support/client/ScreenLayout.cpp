#include "support/client/ScreenLayout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "core/AssetManager.h"
#include "render/Animation.h"
#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "screens/CreditsDisplay.h"
#include "screens/Display.h"
#include "screens/MainMenuDisplay.h"
#include "support/BuildPaths.h"
#include "support/client/GuiRecorder.h"

namespace testutil {

namespace {

void loadGeneratedAssets() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    setenv("KELMORVANE_ASSETS_DIR", KELMORVANE_GENERATED_ASSETS, 1);
    assets.init();
    std::atomic<uint32_t> progress{0};
    for (const auto& [name, material] : Material::materialTable()) material->load(progress);
    Animation::logo.load(progress);
    EXPECT_EQ(Font::generic.load("generic", progress), "");
    Material::white.setPixels(1, 1, {255, 255, 255, 255});
}

} // namespace

std::optional<ScreenLayout::Text> ScreenLayout::find(const std::string& text) const {
    for (const Text& t : texts)
        if (t.text == text) return t;
    return std::nullopt;
}

std::optional<ScreenLayout::Box> ScreenLayout::solidAround(glm::ivec2 point) const {
    std::optional<Box> best;
    for (const Box& box : solids) {
        glm::ivec2 end = box.position + box.size;
        if (point.x < box.position.x || point.y < box.position.y || point.x >= end.x || point.y >= end.y) continue;
        if (!best || box.size.x * box.size.y < best->size.x * best->size.y) best = box;
    }
    return best;
}

ScreenLayout layoutOf(ShownScreen shown, glm::ivec2 guiSize) {
    loadGeneratedAssets();
    auto saved = Display::navStack;
    Display::navStack.clear();
    std::shared_ptr<WidgetDisplay> screen;
    if (shown == ShownScreen::MainMenu) screen = std::make_shared<MainMenuDisplay>();
    else screen = std::make_shared<CreditsDisplay>();
    GuiRecorder recorder;
    GuiPainter painter(recorder);
    painter.begin(guiSize.x, guiSize.y);
    screen->drawScreen(painter);

    ScreenLayout layout;
    for (const GuiRecorder::Text& text : recorder.texts(Font::generic))
        layout.texts.push_back({text.text, text.position, TextLayout::measure(Font::generic, text.text), text.color});
    for (const GuiRecorder::Rect& rect : recorder.solids()) layout.solids.push_back({rect.position, rect.size, rect.color});
    for (const GuiRecorder::Rect& rect : recorder.rects) {
        if (!Animation::logo.getFrameCount() || rect.material == nullptr) continue;
        for (size_t i = 0; i < Animation::logo.getFrameCount(); ++i) {
            if (rect.material != Animation::logo.getFrameAt(i * Animation::logo.getMillisecondsPerFrame())) continue;
            ScreenLayout::Image image{rect.position, rect.size, {}};
            for (size_t f = 0; f < Animation::logo.getFrameCount(); ++f)
                image.frames.push_back(Animation::logo.getFrameAt(f * Animation::logo.getMillisecondsPerFrame())->getPixels());
            layout.logo = image;
            break;
        }
        if (layout.logo) break;
    }
    Display::navStack = saved;
    return layout;
}

ScreenLayout::Image cursorAt(glm::ivec2 position) {
    loadGeneratedAssets();
    return {position, {Material::cursor.width(), Material::cursor.height()}, {Material::cursor.getPixels()}};
}

} // namespace testutil
