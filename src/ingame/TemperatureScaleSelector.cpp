/*
 * Lays out three toggles over one variable of the global settings. A helper lambda builds each
 * from its scale and icon, so that all of them get the same callback that saves the settings.
 */
#include "ingame/TemperatureScaleSelector.h"

#include "core/Settings.h"
#include "gui/Row.h"
#include "gui/widgets/IconToggle.h"
#include "render/Material.h"

TemperatureScaleSelector::TemperatureScaleSelector() {
    auto toggle = [](TemperatureScale scale, Material& icon) {
        return (new IconToggle<TemperatureScale>(settings.preferredTemperatureScale, scale, icon))
            ->withChangedCallback([] { settings.save(); });
    };
    addChildren(new Row(toggle(TemperatureScale::Celsius, Material::tempCelsius),
                        toggle(TemperatureScale::Fahrenheit, Material::tempFahrenheit),
                        toggle(TemperatureScale::Kelvin, Material::tempKelvin)));
}
