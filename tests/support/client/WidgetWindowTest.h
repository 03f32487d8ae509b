#pragma once
// A widget tree in a real window (Xvfb, lavapipe, the validation layer on):
// a widget screen shows it, and the client's own loop passes take the X
// pointer events the test sends, as a user's clicks. Where to click is read
// from the tree as the last pass laid it out.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "support/client/FrameFixture.h"
#include "support/client/GuiRecorder.h"

class KelmorvaneClient;
class Material;
class Player;
class Widget;
class WidgetDisplay;
class World;
class WorldDisplay;

namespace testutil {

class ContextLoopHost;
class XClient;

class WidgetWindowTest : public FrameTest {
protected:
    WidgetWindowTest();
    ~WidgetWindowTest() override;
    // The window is windowSize large at the screen's top-left corner; the
    // generic and counter fonts are loaded.
    void SetUp() override;
    void TearDown() override;

    // The window made the size, at the screen's top-left corner (the screen
    // is 1920 × 1080); false if it did not take the size within a minute.
    bool resizeWindow(glm::ivec2 size);
    // The window pixel in the middle of the GUI pixel, at the window's GUI scale.
    glm::ivec2 toWindow(glm::ivec2 gui) const;

    // The widget screen shows the tree, which it then owns.
    void show(Widget* root);
    // The player's in-game screen takes the widget screen's place: keys reach
    // its input actions, and its overlay is the screen's tree.
    std::shared_ptr<WorldDisplay> play(std::shared_ptr<World> world, std::shared_ptr<Player> player);
    // Loads materials the tree draws, for their sizes and looks.
    void loadMaterials(const std::vector<Material*>& materials);
    // Passes of the client's loop, each followed by afterPass, until the
    // condition holds; false after a minute.
    bool passUntil(const std::function<bool()>& condition);
    // The pointer to the middle of the GUI pixel and a click of the left
    // button there; passes until the effect shows (false after a minute).
    bool clickAt(glm::ivec2 gui, const std::function<bool()>& effect);
    // The pointer to the middle of the GUI pixel and the wheel turned towards
    // the user there, a step at a time, until the effect shows (false after
    // 100 steps).
    bool wheelUntil(glm::ivec2 gui, const std::function<bool()>& effect);
    // Keys typed into the window, and one key (an X keysym) pressed and released.
    void typeText(const std::string& text);
    void pressKey(unsigned long keysym);
    // Keys (X keysyms) each pressed and released, all of them in the client's
    // X queue before its next pass reads any: one pass reads them together, as
    // a slow frame does with what the player typed meanwhile.
    void typeInOneBurst(const std::vector<unsigned long>& keysyms);
    // A key (an X keysym) pressed and held, or released.
    void holdKey(unsigned long keysym, bool held);
    // The screen's tree drawn as the last pass laid it out, at the window's GUI size.
    GuiRecorder layout();
    // The middle of the nth place (from 0, in drawing order) the material was drawn.
    static std::optional<glm::ivec2> placeOf(const GuiRecorder& drawn, const Material& material, size_t nth = 0);

    // Run after every pass: what the world's step would do (panels' pushes).
    std::function<void()> afterPass;
    // The window's size from SetUp, which a test's constructor may change.
    glm::ivec2 windowSize{1024, 768};
    std::shared_ptr<WidgetDisplay> screen;

private:
    bool pointTo(glm::ivec2 at);

    std::unique_ptr<KelmorvaneClient> client;
    std::unique_ptr<ContextLoopHost> host;
    std::unique_ptr<XClient> x;
    unsigned long window = 0;
    // Counted by the loads' GPU commands, which run in later frames.
    std::atomic<uint32_t> progress{0};
};

} // namespace testutil
