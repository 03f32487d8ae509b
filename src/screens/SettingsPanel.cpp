/*
 * Builds a tree of widgets once, at construction, and passes it to the base class; after that the
 * controls work by themselves. Sliders and switches are bound by reference to fields of the global
 * settings and get a callback that saves the file. Small helpers turn a caption and a control into
 * a row, rows into a scrolling page, and pages into the list the category view takes. Both
 * constructors give that view the same state key.
 */
#include "screens/SettingsPanel.h"

#include <vector>

#include "core/KelmorvaneSession.h"
#include "core/Settings.h"
#include "gui/CategoryView.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/ScancodePicker.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/Switch.h"
#include "ingame/TemperatureScaleSelector.h"
#include "render/Material.h"

namespace {

const glm::vec4 settingsPanelWhite{1, 1, 1, 1};

// The transparent panel keeps the caption and the control at least 4 apart, however long the
// caption is.
Widget* settingsValueRow(const char* caption, Widget* control) {
    return new Row(new Center(new Label(caption, settingsPanelWhite)), Layout::WithProportion<1>{},
                   new Panel({4, 0}, {0, 0, 0, 0}), control);
}

// The slider is bound to the caller's variable, which must outlive it; the fields of the global
// settings do. The callback needs no value, as it saves the settings as a whole. In the format,
// "$+" is the place of the number: "$+ chunks" with 12 reads "12 chunks".
Widget* settingsSliderRow(const char* caption, int& value, int minimum, int maximum, const char* format) {
    return settingsValueRow(caption, new Slider<int>(value, minimum, maximum, format, [] { settings.save(); }));
}

Widget* settingsSwitchRow(const char* caption, bool& value) {
    return settingsValueRow(caption, new Switch(value, [](bool) { settings.save(); }));
}

Page* settingsPage(Material& icon, const char* title, std::vector<Widget*> rows) {
    return new Page(icon, title, new ScrollPanel(100, new ListView(std::move(rows))));
}

// The action is the name under which the key bindings know it: picker and reset both look it up by
// this text, so a changed spelling here breaks the row. The caption is display text and free to
// change.
struct SettingsKeyRow {
    const char* caption;
    const char* action;
    bool developerOnly;
};

// The page shows its rows in this order.
const SettingsKeyRow settingsKeyRows[] = {
    {"Walk forward", "forward", false},
    {"Walk backwards", "backwards", false},
    {"Walk left", "left", false},
    {"Walk right", "right", false},
    {"Jump", "jump", false},
    {"Crouch", "crouch", false},
    {"Sprint", "sprint", false},
    {"Inventory", "inventory", false},
    {"Drop item", "dropItem", false},
    {"Third person view", "thirdPerson", false},
    {"Toggle gadgets", "toggleGadgets", false},
    {"Show player list", "playerList", false},
    {"Open chat", "chat", false},
    {"Open progression tree", "progressionTree", false},
    {"Map", "map", false},
    {"Open server moderation panel", "modPanel", false},
    {"Toggle the debug overlay", "debugOverlay", true},
    {"Switch GPU debug mode", "gpuDebugMode", true},
    {"Show the debug popup", "debugPopup", true},
};

// Makes new widgets on each call and returns them as raw pointers, so each result has to go into
// exactly one widget tree.
std::vector<Page*> settingsOwnPages() {
    Settings& s = settings;
    std::vector<Widget*> keyRows;
    // The developer mode is read while the page is built, so a later change does not alter an open
    // panel. With it off, 16 of the 19 rows remain.
    for (const SettingsKeyRow& row : settingsKeyRows)
        if (!row.developerOnly || envVars.devMode)
            keyRows.push_back(SettingsPanel::makeKeyBindingSetting(row.action, row.caption));
    return {
        settingsPage(Material::graphicsSettings, "Graphics",
                     {settingsSliderRow("Horizontal viewing distance:", s.horizontalViewDistance, 4, 32, "$+ chunks"),
                      settingsSliderRow("Vertical viewing distance:", s.verticalViewDistance, 4, 32, "$+ chunks"),
                      settingsSliderRow("Field of view:", s.fov, 30, 120, "$+"),
                      settingsSliderRow("Camera sensitivity:", s.cameraSensitivity, 1, 30, "$+"),
                      settingsSliderRow("God ray samples:", s.godRaySamples, 0, 100, "$+"),
                      settingsSliderRow("Game resolution:", s.framebufferResolution, 1, 100, "$+%"),
                      settingsSwitchRow("Fancy reflections:", s.specularLighting),
                      settingsSwitchRow("Particle effects:", s.particleEffects),
                      settingsSwitchRow("Anti-aliasing (FXAA):", s.fxaa),
                      settingsSwitchRow("Ambient occlusion:", s.ambientOcclusion),
                      settingsSwitchRow("Shadows:", s.shadows)}),
        settingsPage(Material::audioSettings, "Audio",
                     {settingsSliderRow("Master volume:", s.masterVolume, 0, 100, "$+%")}),
        settingsPage(Material::screwdriver, "Miscellaneous",
                     {settingsValueRow("Temperature scale:", new TemperatureScaleSelector())}),
        settingsPage(Material::keyBindings, "Key bindings", keyRows),
    };
}

// Puts the host's three pages ahead of the four own ones, seven in all. None of the three is
// tested for null.
std::vector<Page*> settingsAllPages(Page* first, Page* second, Page* third) {
    std::vector<Page*> pages{first, second, third};
    for (Page* page : settingsOwnPages()) pages.push_back(page);
    return pages;
}

} // namespace

SettingsPanel::SettingsPanel() : CompoundWidget(new CategoryView(StateKey, settingsOwnPages())) {}

SettingsPanel::SettingsPanel(Page* first, Page* second, Page* third)
    : CompoundWidget(new CategoryView(StateKey, settingsAllPages(first, second, third))) {}

// The colon is added here, unlike in the slider and switch captions, which bring their own: pass
// "Jump" to get "Jump:".
Widget* SettingsPanel::makeKeyBindingSetting(const std::string& actionName, const std::string& caption) {
    // The callback holds its own copy of the action name, since the string passed by reference may
    // be gone when the button is pressed.
    Button* reset = (new Button("",
                                [actionName] {
                                    settings.keyBindings.resetActionMapping(actionName);
                                    settings.save();
                                }))
                        ->withIcon(Material::reset)
                        ->withFaceColor(Color::reset)
                        ->withToolTip("Reset to default");
    return new Row(new Center(new Label(caption + ":", settingsPanelWhite)), Layout::WithProportion<1>{},
                   new Panel({0, 0}, {0, 0, 0, 0}), new Center(new ScancodePicker(actionName)),
                   new Panel({2, 0}, {0, 0, 0, 0}), reset);
}
