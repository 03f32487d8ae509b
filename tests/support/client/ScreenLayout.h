#pragma once
// Where the client's screens draw what, computed in this process with the
// generated asset tree, for window tests that check a screenshot and click
// on the window. It uses plain types only, so that tests which include X11
// (whose Display and Window names clash with the engine's) can use it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace testutil {

struct ScreenLayout {
    struct Text {
        std::string text;
        glm::ivec2 position; // GUI pixels
        glm::ivec2 size;
        glm::vec4 color;
        // The GUI pixels the glyphs put ink on.
        std::vector<glm::ivec2> ink;
    };
    struct Box {
        glm::ivec2 position;
        glm::ivec2 size;
        glm::vec4 color;
    };
    // An image drawn at its own size: its place and its frames' RGBA pixels.
    struct Image {
        glm::ivec2 position;
        glm::ivec2 size;
        std::vector<std::vector<uint8_t>> frames;
    };
    // A named material drawn (an icon), in drawing order.
    struct Icon {
        std::string material;
        glm::ivec2 position;
        glm::ivec2 size;
    };

    // The room the screen's tree needs, in GUI pixels.
    glm::ivec2 minSize{0, 0};
    // What the GUI size cuts off: widgets of the tree and its popups laid
    // out smaller than they need, popups reaching past the screen.
    std::vector<std::string> cut;
    std::vector<Text> texts;
    std::vector<Box> solids;
    std::vector<Icon> icons;
    std::optional<Image> logo;

    std::optional<Text> find(const std::string& text) const;
    std::optional<Icon> findIcon(const std::string& material) const;
    // The smallest solid rectangle around the point.
    std::optional<Box> solidAround(glm::ivec2 point) const;
};

enum class ShownScreen {
    MainMenu,
    Credits,
    WorldList,     // the worlds of the folder
    WorldCreation, // a new form
    WorldCloning,  // of the world named
    CloneProgress,
    ClonedMessage,
    WorldTrashing, // of the world named
    Settings,      // the settings screen, as the folder's settings file sets the values
    EscapeMenu,    // over the in-game screen of a local world
    ServerList,    // the servers remembered in the folder
    Login,         // to a server, with a message
    Registration,  // a new account's form
    Shutdown,      // of a local world
};

// A screen as the client shows it: made in the client's working folder, then
// clicked as the steps say (a text drawn, or "@" and a material's name; a
// text after "right:" with the right button; "type:" and a text typed into
// the focused widget; after "scroll:" the wheel turned 20 steps towards the
// user over the text), each step on the screen as drawn after the one before.
struct ScreenRequest {
    ShownScreen screen;
    std::string folder;
    std::string world;
    std::vector<std::string> steps;
};

// Loads the fonts and images of the generated asset tree, once per process,
// for layouts at the sizes a player sees.
void loadGeneratedAssets();

// What the screen draws at the GUI size, its fonts and images read from the
// generated asset tree (loaded once per process).
ScreenLayout layoutOf(const ScreenRequest& request, glm::ivec2 guiSize);
ScreenLayout layoutOf(ShownScreen screen, glm::ivec2 guiSize);

// While the handle lives, the world types and blocks the screens name stay registered (those that were
// not already), so that a test making many layouts files them once instead of once per layout.
std::shared_ptr<void> keepLayoutRegistries();

// The mouse cursor of the widget screens as drawn for the mouse at the GUI
// position (its hot point is its top-left pixel).
ScreenLayout::Image cursorAt(glm::ivec2 position);

} // namespace testutil
