// A composed widget panel drawn through the context's GUI backend into a real
// frame (Xvfb, lavapipe, the validation layer on) and read back from a
// screenshot, pixel by pixel in chosen places.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>

#include "gui/Column.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/Label.h"
#include "render/ContextGuiBackend.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/Material.h"
#include "render/vk/Device.h"
#include "render/vk/Swapchain.h"
#include "screens/WidgetDisplay.h"
#include "support/AssetFixture.h"
#include "support/client/GraphicsFixture.h"
#include "support/client/WindowSystem.h"

namespace context_gui_backend_test {

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb White{255, 255, 255}, Blue{0, 0, 255}, Green{0, 255, 0}, Yellow{255, 255, 0}, Red{255, 0, 0};

class ContextGuiBackendTest : public testutil::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        if (HasFatalFailure()) return;
        {
            // The generic font becomes a small one whose 'I' is a 1-pixel column,
            // 7 rows tall with its middle row (row 3) empty.
            testutil::AssetFixture files;
            files.text("fonts/t/t.def", "glyphHeight 7\nsheet s\nrange 49..49 at 0,0 width=1\n"
                                        "range FFFD..FFFD at 0,0 width=1\n");
            files.png("fonts/t/s.png", 2, 7, {"#.", "#.", "#.", "..", "#.", "#.", "#."});
            std::atomic<uint32_t> progress{0};
            ASSERT_EQ(Font::generic.load("t", progress), "");
        }
        Material::white.setPixels(1, 1, {255, 255, 255, 255});
        cwd = std::make_unique<testutil::ScopedCwd>(dir.path());
        Display::navStack.clear();
        Display::navPush<WidgetDisplay>();
        screen = static_cast<WidgetDisplay*>(Display::navStack.back().get());
        context = std::make_unique<GraphicsContext>();
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        ContextGuiBackend::release();
        context.reset();
        Display::navStack.clear();
        cwd.reset();
        GraphicsTest::TearDown();
    }

    bool presentFrame() {
        return testutil::waitFor([&] { return context->drawFrame(); });
    }
    // The next frame's screenshot, read back once the GPU is done with it.
    testutil::Pixels screenshot() {
        context->requestScreenshot();
        for (int i = 0; i < 2; ++i)
            if (!presentFrame()) return {};
        context->getDevice()->waitIdle();
        for (int i = 0; i < 2; ++i)
            if (!presentFrame()) return {};
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "screenshots", error))
            return testutil::readPng(entry.path().string());
        return {};
    }

    std::unique_ptr<testutil::ScopedCwd> cwd;
    WidgetDisplay* screen = nullptr;
    std::unique_ptr<GraphicsContext> context;
};

TEST_F(ContextGuiBackendTest, ComposedPanelLandsWhereItsLayoutPutsIt) {
    // From the top: a blue label (9 GUI pixels tall: the text and a pixel
    // around it), a green button (14) and a yellow scroll panel (20) holding
    // a red label; the column spans the window's width, below it the clear
    // colour (white) shows.
    screen->setWidget(new Column(new Label("I", {0, 0, 1, 1}), (new Button("", [] {}))->withFaceColor({0, 1, 0, 1}),
                                 (new ScrollPanel(20, new Label("I", {1, 0, 0, 1})))->withBackgroundColor({1, 1, 0, 1})));
    ASSERT_TRUE(presentFrame());
    testutil::Pixels shot = screenshot();
    ASSERT_EQ(shot.width, context->swapchain().getExtent().width);
    ASSERT_EQ(shot.height, context->swapchain().getExtent().height);
    const int guiWidth = context->getGuiSize().x;
    ASSERT_GT(guiWidth, 40);
    ASSERT_GT(context->getGuiSize().y, 60);

    // The colour of a GUI pixel, taken from the middle of its window pixels.
    const int scale = context->getGuiScale();
    auto at = [&](int x, int y) {
        const uint8_t* p =
            shot.at(static_cast<uint32_t>(x * scale + scale / 2), static_cast<uint32_t>(y * scale + scale / 2));
        return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    auto rgba = [](Rgb c) { return std::array<uint8_t, 4>{c[0], c[1], c[2], 255}; };
    struct Probe {
        const char* what;
        int x, y;
        Rgb expected;
    };
    const Probe probes[] = {
        {"label text, first row", 1, 1, Blue},
        {"label text, last row", 1, 7, Blue},
        {"gap in the label's glyph", 1, 4, White},
        {"left of the label's text", 0, 3, White},
        {"right of the label's text", 2, 3, White},
        {"label's bottom margin", 1, 8, White},
        {"button face, top left", 1, 10, Green},
        {"button face, bottom right", guiWidth - 2, 20, Green},
        {"button face, middle", guiWidth / 2, 15, Green},
        {"scroll panel background", 5, 30, Yellow},
        {"scroll panel background, far right", guiWidth - 1, 42, Yellow},
        {"scroll panel's label text", 1, 24, Red},
        {"scroll panel's label text, last row", 1, 30, Red},
        {"gap in the scroll panel's glyph", 1, 27, Yellow},
        {"below the column", 5, 43, White},
        {"far below the column", guiWidth - 1, 55, White},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(at(probe.x, probe.y), rgba(probe.expected)) << probe.what << " at " << probe.x << ", " << probe.y;
    // The button's outline and bottom border are neither its face nor the background.
    for (auto [x, y] : {std::pair{0, 15}, std::pair{guiWidth - 1, 15}, std::pair{5, 9}, std::pair{5, 22}}) {
        EXPECT_NE(at(x, y), rgba(Green)) << "button edge at " << x << ", " << y;
        EXPECT_NE(at(x, y), rgba(White)) << "button edge at " << x << ", " << y;
    }
}

} // namespace context_gui_backend_test
