/*
 * Builds the whole screen in its constructor and leaves events and drawing to the base class;
 * nothing is applied on the way back, because the panel's controls save by themselves.
 */
#include "screens/SettingsDisplay.h"

#include "gui/Center.h"
#include "gui/Form.h"
#include "gui/Margin.h"
#include "gui/widgets/BackButton.h"
#include "gui/widgets/IconText.h"
#include "render/Material.h"
#include "screens/SettingsPanel.h"

SettingsDisplay::SettingsDisplay() {
    setWidget(new Margin<10, 10, 10, 10>(Form::buildForm(new IconText(Material::settings, "Settings", {1, 1, 1, 1}),
                                                         new SettingsPanel(), Layout::WithProportion<1>{},
                                                         new Center(new BackButton("Back")))));
}
