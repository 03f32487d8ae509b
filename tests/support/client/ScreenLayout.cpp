/*
 * Makes a client screen in this process, draws it into a recorder and turns the recorded
 * rectangles into texts with their ink, solids, icons and logo frames. layoutOf first sets up
 * assets, registries, keyboard, working folder and settings, since the screens read these while
 * they are made. It then alternates clickStep and record, so that each step looks for its target
 * in the latest drawing. The results are gathered before the popups, the focus and the navigation
 * stack are reset. Nearly all of this is process-wide state, so two layouts must not be made at
 * the same time.
 */
#include "support/client/ScreenLayout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include "blocks/BlockRegistry.h"
#include "core/AssetManager.h"
#include "core/Bitmap.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "gui/CategoryView.h"
#include "gui/RuntimeStateCache.h"
#include "gui/Widget.h"
#include "platform/Sdl.h"
#include "render/Animation.h"
#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "screens/CreditsDisplay.h"
#include "screens/Display.h"
#include "screens/EscapeMenu.h"
#include "screens/LoginDisplay.h"
#include "screens/MainMenuDisplay.h"
#include "screens/MessageDisplay.h"
#include "screens/RegisterDisplay.h"
#include "screens/ServerSelection.h"
#include "screens/SettingsDisplay.h"
#include "screens/SettingsPanel.h"
#include "screens/ShutdownDisplay.h"
#include "screens/WorldCloneProgress.h"
#include "screens/WorldCloning.h"
#include "screens/WorldCreation.h"
#include "screens/WorldDisplay.h"
#include "screens/WorldSelection.h"
#include "screens/WidgetDisplay.h"
#include "screens/WorldTrashing.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "support/BuildPaths.h"
#include "support/EmptyWorld.h"
#include "support/TestUtil.h"
#include "support/client/GuiRecorder.h"
#include "support/client/WidgetTree.h"
#include "worldgen/WorldTypeRegistry.h"

namespace testutil {

void loadGeneratedAssets() {
    static bool loaded = false;
    if (loaded) return;
    // Set before the loading, so a failed load is reported once by the expectations below and not
    // tried again by later calls.
    loaded = true;
    setenv("KELMORVANE_ASSETS_DIR", KELMORVANE_GENERATED_ASSETS, 1);
    assets.init();
    std::atomic<uint32_t> progress{0};
    for (const auto& [name, material] : Material::materialTable()) material->load(progress);
    Animation::logo.load(progress);
    EXPECT_EQ(Font::generic.load("generic", progress), "");
    EXPECT_EQ(Font::counter.load("counter", progress), "");
    // Coming after the table's loading, this single opaque pixel is what the material holds from
    // here on.
    Material::white.setPixels(1, 1, {255, 255, 255, 255});
}

namespace {

// What the client's screens name, the world types and the blocks, filed for
// the lifetime of the object when they are not yet.
class LayoutRegistries {
public:
    // One entry stands for each whole registry: if it is there, the registry counts as filed by
    // someone else and is left alone. The flags remember what this object filed, so the destructor
    // shuts down just that.
    LayoutRegistries()
        : types(!worldTypeRegistry.getByID("main:survival")), blocks(!blockRegistry.isValidBlock("main:air")) {
        if (types) worldTypeRegistry.registerAllWorldTypes();
        if (blocks) blockRegistry.registerAllBlocks();
    }
    ~LayoutRegistries() {
        if (blocks) blockRegistry.shutdown();
        if (types) worldTypeRegistry.shutdown();
    }
    LayoutRegistries(const LayoutRegistries&) = delete;
    LayoutRegistries& operator=(const LayoutRegistries&) = delete;

private:
    bool types, blocks;
};

// The registries of the layouts being made and of the handles kept, filed while any of them lives.
std::shared_ptr<LayoutRegistries> layoutRegistries() {
    // A weak pointer, so this static does not keep the registries filed. The last holder to let go
    // empties them, and the next call files them again. With a handle kept, a layout raises the
    // count from 1 to 2 and back, and nothing is refiled.
    static std::weak_ptr<LayoutRegistries> current;
    std::shared_ptr<LayoutRegistries> registries = current.lock();
    if (!registries) {
        registries = std::make_shared<LayoutRegistries>();
        current = registries;
    }
    return registries;
}

// SDL's video on its dummy driver while a layout is made, when nothing else
// runs it: key pickers name keys through the keyboard layout it sets up.
class LayoutKeyboard {
public:
    // A video subsystem that already runs is left as it is, environment included; the destructor
    // then does nothing either.
    LayoutKeyboard() : changed(!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!changed) return;
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        // Copied into a string, because the pointer getenv gives may stop being valid once setenv
        // changes the variable.
        savedDriver = driver ? std::optional<std::string>(driver) : std::nullopt;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~LayoutKeyboard() {
        // Quits only what was started here. The environment is put back even when starting failed,
        // since the constructor had changed it by then.
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (!changed) return;
        if (savedDriver) setenv("SDL_VIDEODRIVER", savedDriver->c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
    }
    LayoutKeyboard(const LayoutKeyboard&) = delete;
    LayoutKeyboard& operator=(const LayoutKeyboard&) = delete;

private:
    bool changed;
    bool started = false;
    std::optional<std::string> savedDriver;
};

class LocalLayoutWorld : public EmptyWorld {
public:
    bool isLocal() const override { return true; }
};

// The settings the client reads from the folder's settings file.
void loadClientSettings(const std::string& folder) {
    // Starts from the defaults, so no value of an earlier layout's file carries over. With no
    // settings file the loop below never runs and the defaults stay.
    settings = Settings();
    settings.sessionType = "client";
    std::ifstream in(folder + "/kelmorvane-client.conf");
    std::string line, logical;
    while (std::getline(in, line)) {
        // The carriage return goes first, so that a continuation backslash is also found at the
        // end of a CRLF line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A closing backslash joins the next line on: "a = 1\" followed by "2" becomes "a = 12",
        // which sets "a" to "12".
        if (!line.empty() && line.back() == '\\') {
            line.pop_back();
            logical += line;
            continue;
        }
        logical += line;
        size_t start = logical.find_first_not_of(" \t");
        // Tested on the joined line, so the continuation of a comment belongs to the comment.
        // Blank lines are skipped here too.
        if (start != std::string::npos && logical[start] != '#') {
            // Splits at the first equals sign, so a value may itself contain more of them.
            size_t equals = logical.find('=');
            if (equals != std::string::npos) {
                auto trim = [](std::string text) {
                    size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
                    // Text of nothing but blanks has no first character to cut from and gives an
                    // empty string.
                    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
                };
                settings.set(trim(logical.substr(0, equals)), trim(logical.substr(equals + 1)), true);
            }
        }
        logical.clear();
    }
}

// The world paths are relative, so the working folder must already be the request's folder.
std::shared_ptr<WidgetDisplay> makeScreen(const ScreenRequest& request) {
    switch (request.screen) {
    case ShownScreen::MainMenu: return std::make_shared<MainMenuDisplay>();
    case ShownScreen::Credits: return std::make_shared<CreditsDisplay>();
    case ShownScreen::WorldList: return std::make_shared<WorldSelection>();
    case ShownScreen::WorldCreation: return std::make_shared<WorldCreation>();
    case ShownScreen::WorldCloning: {
        AtomicDataStore store;
        store.open("worlds/" + request.world + ".kelmorvane");
        std::vector<uint8_t> bytes;
        store.read("windex.dat", bytes);
        WorldIndex index;
        std::string error;
        index.deserialize(bytes.data(), bytes.size(), error, true);
        // An index that does not parse fails the running test, but the screen is still made from
        // what was read.
        EXPECT_EQ(error, "") << request.world;
        return std::make_shared<WorldCloning>(request.world, index);
    }
    case ShownScreen::CloneProgress:
        return std::make_shared<WorldCloneProgress>("worlds/ no such world", "worlds/ no copy", false, WorldAvatar{0});
    case ShownScreen::ClonedMessage:
        return std::make_shared<MessageDisplay>(Material::accept, "Cloned", "World cloned successfully.");
    case ShownScreen::WorldTrashing: return std::make_shared<WorldTrashing>(request.world);
    case ShownScreen::Settings: return std::make_shared<SettingsDisplay>();
    case ShownScreen::EscapeMenu: {
        // The menu's progress pages show its player.
        auto world = std::make_shared<LocalLayoutWorld>();
        auto game = std::make_shared<WorldDisplay>(world, std::make_shared<Player>(*world, "main:player", 1));
        game->setWidget(new EscapeMenu(*game));
        return game;
    }
    case ShownScreen::ServerList: return std::make_shared<ServerSelection>();
    case ShownScreen::Login:
        return std::make_shared<LoginDisplay>("The server asks you to log in again.", "server.example:4000", "player");
    case ShownScreen::Registration: return std::make_shared<RegisterDisplay>();
    case ShownScreen::Shutdown: return std::make_shared<ShutdownDisplay>(std::make_shared<LocalLayoutWorld>());
    }
    return nullptr;
}

void record(WidgetDisplay& screen, glm::ivec2 guiSize, GuiRecorder& recorder) {
    // Dropping the earlier drawing keeps a later step from finding a target that is no longer on
    // the screen.
    recorder.clear();
    GuiPainter painter(recorder);
    painter.begin(guiSize.x, guiSize.y);
    screen.drawScreen(painter);
}

// Clicks a text the screen drew, or the material named after "@"; after
// "right:" a text is clicked with the right button; "type:" and a text is
// typed into the focused widget; after "scroll:" the wheel turns 20 steps
// towards the user over the text (a list scrolls to its end).
bool clickStep(WidgetDisplay& screen, const GuiRecorder& recorder, std::string step) {
    // Typing needs no target: the event goes to the screen, which has to have a focused widget
    // from an earlier step. Here and below, rfind with position 0 tests for a prefix.
    if (step.rfind("type:", 0) == 0) {
        SDL_Event typed = sdl::makeTextInputEvent(step.substr(5));
        screen.onEvent(typed);
        return true;
    }
    std::optional<glm::ivec2> at;
    uint8_t button = 1;
    bool scroll = false;
    if (step.rfind("right:", 0) == 0) {
        // 3 is SDL's number for the right button, 1 the left.
        button = 3;
        step = step.substr(6);
    } else if (step.rfind("scroll:", 0) == 0) {
        scroll = true;
        step = step.substr(7);
    }
    // The prefix is already stripped, so "right:" and "scroll:" combine with a material's name as
    // well.
    if (step.rfind("@", 0) == 0) {
        auto found = Material::materialTable().find(step.substr(1));
        if (found == Material::materialTable().end()) return false;
        for (const GuiRecorder::Rect& rect : recorder.rects)
            if (rect.material == found->second) {
                // The first match in drawing order wins, and its middle is the target: an icon at
                // (10, 20) of size 8 by 8 gives (14, 24).
                at = rect.position + rect.size / 2;
                break;
            }
    } else if (auto text = recorder.findText(Font::generic, step)) {
        at = text->position + TextLayout::measure(Font::generic, step) / 2;
    }
    // A target that is not drawn sends no event at all; layoutOf reports the step as failed.
    if (!at) return false;
    // Recorded positions are GUI pixels while events carry window pixels: at a scale of 2, (14,
    // 24) becomes (28, 48).
    const glm::ivec2 window = *at * WidgetDisplay::guiScale();
    if (scroll) {
        // The motion comes first, so that the mouse is over the target when the wheel turns; the
        // wheel event itself has no position.
        for (SDL_Event event : {sdl::makeMouseMotionEvent(window.x, window.y), sdl::makeMouseWheelEvent(-20)})
            screen.onEvent(event);
        return true;
    }
    for (SDL_Event event : {sdl::makeMouseMotionEvent(window.x, window.y),
                            sdl::makeMouseButtonEvent(true, button), sdl::makeMouseButtonEvent(false, button)})
        screen.onEvent(event);
    // The clock does not move here: keep clicks from counting as double clicks.
    screen.fastUpdate();
    return true;
}

} // namespace

// Needs the whole text to match; of several equal ones the first drawn is returned.
std::optional<ScreenLayout::Text> ScreenLayout::find(const std::string& text) const {
    for (const Text& t : texts)
        if (t.text == text) return t;
    return std::nullopt;
}

std::optional<ScreenLayout::Icon> ScreenLayout::findIcon(const std::string& material) const {
    for (const Icon& icon : icons)
        if (icon.material == material) return icon;
    return std::nullopt;
}

// Right and bottom edges are outside: a box at x 10 with width 5 covers 10 to 14. Of boxes with
// equal areas the first drawn is kept, as only a strictly smaller one replaces it.
std::optional<ScreenLayout::Box> ScreenLayout::solidAround(glm::ivec2 point) const {
    std::optional<Box> best;
    for (const Box& box : solids) {
        glm::ivec2 end = box.position + box.size;
        if (point.x < box.position.x || point.y < box.position.y || point.x >= end.x || point.y >= end.y) continue;
        if (!best || box.size.x * box.size.y < best->size.x * best->size.y) best = box;
    }
    return best;
}

ScreenLayout layoutOf(ShownScreen screen, glm::ivec2 guiSize) { return layoutOf(ScreenRequest{screen, ".", "", {}}, guiSize); }

ScreenLayout layoutOf(const ScreenRequest& request, glm::ivec2 guiSize) {
    loadGeneratedAssets();
    // The registries, the keyboard and the working folder are declared before the screen, so they
    // are destroyed after it and the screen's destructor still finds them.
    std::shared_ptr<LayoutRegistries> registries = layoutRegistries();
    LayoutKeyboard keyboard;
    // A test may have screens of its own on the stack; they are set aside here and put back at the
    // end.
    auto saved = Display::navStack;
    Display::navStack.clear();
    ScopedCwd cwd(request.folder.empty() ? std::filesystem::current_path() : std::filesystem::path(request.folder));
    // The path is relative to the folder entered just above, so this cannot move before it.
    loadClientSettings(".");
    // This state is kept under a key beyond one screen, so a category picked by an earlier
    // layout's steps would otherwise still be open.
    RuntimeStateCache::get<CategoryView::State>(SettingsPanel::StateKey)->selected = 0;
    std::shared_ptr<WidgetDisplay> screen = makeScreen(request);
    Display::navStack.push_back(screen);
    GuiRecorder recorder;
    record(*screen, guiSize, recorder);
    for (const std::string& step : request.steps) {
        // Fetched anew for each step and again after it, because a click can put another screen on
        // the stack. A failed step is reported and the remaining ones still run.
        auto current = std::dynamic_pointer_cast<WidgetDisplay>(Display::getCurrent());
        EXPECT_TRUE(current && clickStep(*current, recorder, step)) << "step " << step;
        current = std::dynamic_pointer_cast<WidgetDisplay>(Display::getCurrent());
        if (current) record(*current, guiSize, recorder);
    }
    glm::ivec2 minSize(0, 0);
    std::vector<std::string> cut;
    // Measured while the popups are still open, since cutWidgets looks at them too.
    if (auto* current = dynamic_cast<WidgetDisplay*>(Display::getCurrent().get());
        current && current->getWidget()) {
        minSize = current->getWidget()->getMinSize();
        cut = cutWidgets(*current->getWidget(), guiSize);
    }

    // Glyphs by their sheet material and texel, for the ink of each text.
    std::map<std::pair<const Material*, std::pair<int, int>>, const Font::Glyph*> glyphs;
    for (const auto& [codePoint, glyph] : Font::generic.getGlyphs())
        glyphs[{&glyph.sheet->material, {glyph.position.x, glyph.position.y}}] = &glyph;
    ScreenLayout layout;
    layout.minSize = minSize;
    layout.cut = cut;
    // Translucent runs stay in the list until the inks are assigned: textIndex counts runs in
    // drawing order, and leaving some out earlier would shift the ink of those after them.
    for (const GuiRecorder::Text& text : recorder.texts(Font::generic))
        layout.texts.push_back({text.text, text.position, TextLayout::measure(Font::generic, text.text), text.color, {}});
    // Each text's ink: the opaque texels of its glyphs, in drawing order.
    size_t textIndex = 0;
    glm::ivec2 next(0, 0);
    bool inText = false;
    for (const GuiRecorder::Rect& rect : recorder.rects) {
        auto glyph = glyphs.find({rect.material, {rect.texPosition.x, rect.texPosition.y}});
        if (glyph == glyphs.end()) continue;
        // A glyph that is not where the last one ended, or has another colour, begins the next
        // text. After a glyph 5 wide at (10, 4), one at (16, 4) continues the run and one at (30,
        // 4) starts a new one. The first glyph has no predecessor and must not advance the index.
        if (inText && !(rect.position == next && rect.color == layout.texts[textIndex].color)) ++textIndex;
        inText = true;
        // Stopping here also keeps the index valid for the colour comparison of the next round.
        if (textIndex >= layout.texts.size()) break;
        const Bitmap& sheet = glyph->second->sheet->bitmap;
        for (int y = 0; y < rect.texSize.y; ++y)
            for (int x = 0; x < rect.texSize.x; ++x) {
                // One texel covers one GUI pixel, so the same offset serves the sheet and the
                // screen. Texels outside the sheet are skipped, and an alpha above 127 counts as
                // ink.
                const glm::uvec2 texel(rect.texPosition.x + x, rect.texPosition.y + y);
                if (texel.x < sheet.getSize().x && texel.y < sheet.getSize().y && sheet.getColor(texel).a > 127)
                    layout.texts[textIndex].ink.push_back(rect.position + glm::ivec2(x, y));
            }
        // Glyphs of a run stand one empty column apart, hence the 1 on top of the width.
        next = rect.position + glm::ivec2(glyph->second->width + 1, 0);
    }
    // Translucent runs (the shadows under button captions) show blended: only
    // opaque texts can be checked pixel by pixel.
    std::erase_if(layout.texts, [](const ScreenLayout::Text& text) { return text.color.a < 1.0f; });
    for (const GuiRecorder::Rect& rect : recorder.solids()) layout.solids.push_back({rect.position, rect.size, rect.color});
    for (const GuiRecorder::Rect& rect : recorder.rects) {
        if (!rect.material || rect.material == &Material::white) continue;
        // The table is searched by pointer to get the name back; a material filed under two names
        // would give two icons.
        for (const auto& [name, material] : Material::materialTable())
            if (material == rect.material) layout.icons.push_back({name, rect.position, rect.size});
    }
    for (const GuiRecorder::Rect& rect : recorder.rects) {
        if (!Animation::logo.getFrameCount() || rect.material == nullptr) continue;
        // Which frame was drawn depends on the time, so each is tried. getFrameAt takes a time: at
        // 100 ms per frame, index 2 is asked for as 200.
        for (size_t i = 0; i < Animation::logo.getFrameCount(); ++i) {
            if (rect.material != Animation::logo.getFrameAt(i * Animation::logo.getMillisecondsPerFrame())) continue;
            ScreenLayout::Image image{rect.position, rect.size, {}};
            // All frames are stored, not just the one drawn, so that a screenshot taken at another
            // moment can still be matched.
            for (size_t f = 0; f < Animation::logo.getFrameCount(); ++f)
                image.frames.push_back(Animation::logo.getFrameAt(f * Animation::logo.getMillisecondsPerFrame())->getPixels());
            layout.logo = image;
            break;
        }
        // The break above leaves only the frame loop; this one ends the search at the first logo
        // found.
        if (layout.logo) break;
    }
    Widget::closeAllPopups();
    Widget::doPostUpdateCleanup();
    // These statics can point into the tree that goes away with the screen, and would dangle in
    // the next layout or test.
    Widget::focused = nullptr;
    Widget::dragged = nullptr;
    // Takes the screens opened by the steps off the stack; the first screen lives on in the local
    // pointer until the return.
    Display::navStack = saved;
    return layout;
}

// The shared pointer remembers how to destroy the real type, so dropping the void handle still
// runs the registries' destructor.
std::shared_ptr<void> keepLayoutRegistries() { return layoutRegistries(); }

// The material has its size only once the assets are loaded. The cursor does not move, so its
// image has a single frame.
ScreenLayout::Image cursorAt(glm::ivec2 position) {
    loadGeneratedAssets();
    return {position, {Material::cursor.width(), Material::cursor.height()}, {Material::cursor.getPixels()}};
}

} // namespace testutil
