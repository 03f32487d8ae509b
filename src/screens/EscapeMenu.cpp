/*
 * Builds the pause menu for a running world. Player and world are taken from the screen once,
 * during construction, while the buttons call back into the screen by reference, so the screen
 * must outlive the menu.
 */
#include "screens/EscapeMenu.h"

#include "World/World.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/FormSection.h"
#include "gui/Margin.h"
#include "gui/Page.h"
#include "gui/widgets/Button.h"
#include "ingame/AchievementsTab.h"
#include "ingame/ProgressionTreeTab.h"
#include "ingame/WorldStatsTab.h"
#include "render/Material.h"
#include "screens/SettingsPanel.h"
#include "screens/WorldDisplay.h"

EscapeMenu::EscapeMenu(WorldDisplay& screen) {
    // A local world changes only the caption and icon of the leave button; the click calls onQuit
    // either way.
    const bool local = screen.getWorld()->isLocal();
    auto* leave = (new Button(local ? "Save and quit" : "Log out", [&screen] { screen.onQuit(); }))
                      ->withIcon(local ? Material::exitIcon : Material::disconnectIcon)
                      ->withFaceColor(Color::back);
    // The stats page is passed a plain pointer, with no share in the world's ownership, so the
    // world has to stay alive as long as the page uses it.
    auto* panel = new SettingsPanel(new Page(Material::achievementsTab, "Achievements", new AchievementsTab(screen.getPlayer())),
                                    new Page(Material::progressionTree, "Progression tree",
                                             new ProgressionTreeTab(screen.getPlayer())),
                                    new Page(Material::statsIcon, "Stats", new WorldStatsTab(screen.getWorld().get())));
    // 10 pixels at the sides, not 20: the settings pages' rows beside the list of
    // pages fit the width every screen fits in.
    addChildren(new Margin<20, 10, 20, 10>(new Column(new Button("Continue", [&screen] { screen.requestGuiClose(); }),
                                                      WithProportion<1>{}, new FormSection(panel), leave)));
}
