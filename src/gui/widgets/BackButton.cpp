/*
 * Supplies Button with a fixed action, icon and face colour; activating it calls
 * Display::navPop().
 */
#include "gui/widgets/BackButton.h"

#include "gui/Color.h"
#include "render/Material.h"
#include "screens/Display.h"

BackButton::BackButton(std::string caption) : Button(std::move(caption), [] { Display::navPop(); }) {
    withIcon(Material::exitIcon);
    withFaceColor(Color::back);
}
