/*
 * Builds the title screen once, in the constructor, as a single centred widget tree. A button's
 * action goes to its handler on this object. Four of these handlers push a new screen with
 * navPush, so the menu stays below and a later navPop comes back to it, while onQuit ends the game
 * instead. The version line comes from a static function that depends only on the version it is
 * given.
 */
#include "screens/MainMenuDisplay.h"

#include "core/Format.h"
#include "core/Log.h"
#include "core/Version.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/AnimationView.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Label.h"
#include "render/Animation.h"
#include "render/Material.h"
#include "screens/CreditsDisplay.h"
#include "screens/MessageDisplay.h"
#include "screens/ServerSelection.h"
#include "screens/SettingsDisplay.h"
#include "screens/WorldSelection.h"

namespace {

// A fully transparent panel of fixed size, used as a gap: 2 between related buttons and 8 before
// Quit, so that it stands apart.
Panel* spacer(int width, int height) { return new Panel({width, height}, {0, 0, 0, 0}); }

} // namespace

MainMenuDisplay::MainMenuDisplay() {
    Column* buttons = new Column(
        (new Button("Single-player", [this] { onSinglePlayer(); }))->withIcon(Material::singleplayer), spacer(0, 2),
        (new Button("Multi-player", [this] { onMultiPlayer(); }))->withIcon(Material::multiplayer), spacer(0, 2),
        (new Button("Settings", [this] { onSettings(); }))->withIcon(Material::settings), spacer(0, 2),
        (new Button("Credits", [this] { onCredits(); }))->withIcon(Material::heart), spacer(0, 8),
        (new Button("Quit", [this] { onQuit(); }))->withIcon(Material::exitIcon)->withFaceColor(Color::back));
    // The logo and the buttons get a Center of their own, so that each sits in the middle of the
    // column whatever its width. The version line is not wrapped here because makeVersionViewer
    // returns it already centred.
    setWidget(new Center(new Column(new Center(new AnimationView(Animation::logo)), spacer(0, 4),
                                    makeVersionViewer(Version::ofThisBuild), spacer(0, 8), new Center(buttons))));
}

Widget* MainMenuDisplay::makeVersionViewer(const Version& version) {
    // The version's truth value makes the choice: false stands for a development build and falls
    // through to the warning row.
    if (version) return new Center(new Label(formatString("$+", version), Color::faded));
    return new Center(new Deck<Row, Center>(new IconLabel(Material::alert),
                                            new Label("DEVELOPMENT BUILD", Color::warning),
                                            new IconLabel(Material::alert)));
}

void MainMenuDisplay::onSinglePlayer() { Display::navPush<WorldSelection>(); }
void MainMenuDisplay::onMultiPlayer() { Display::navPush<ServerSelection>(); }
void MainMenuDisplay::onSettings() { Display::navPush<SettingsDisplay>(); }
void MainMenuDisplay::onCredits() { Display::navPush<CreditsDisplay>(); }

void MainMenuDisplay::onQuit() {
    Log::info("Selected 'quit' from main menu!");
    endGame();
}
