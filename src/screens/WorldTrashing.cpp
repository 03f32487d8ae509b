/*
 * Asks for confirmation and hands the world's file to the system trash. The button runs doTrash(),
 * which either returns to the previous screen or puts an error message in place of the question.
 */
#include "screens/WorldTrashing.h"

#include <optional>

#include "core/Format.h"
#include "core/SystemUtils.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Form.h"
#include "gui/widgets/BackButton.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/Label.h"
#include "render/Material.h"
#include "screens/MessageDisplay.h"

WorldTrashing::WorldTrashing(std::string name) : worldName(std::move(name)) {
    const glm::vec4 white(1, 1, 1, 1);
    Button* trash = (new Button("Move to trash", [this] { doTrash(); }))
                        ->withIcon(Material::trash)
                        ->withFaceColor(Color::danger);
    setWidget(new Center(
        Form::buildForm(new Label("Move to trash?", white),
                        new Label(formatString("Do you want to move the world '$+' to the trash?", worldName), white),
                        Layout::WithProportion<1>{}, trash, Layout::WithProportion<1>{}, new BackButton("Cancel"))));
}

WorldTrashing::~WorldTrashing() = default;

void WorldTrashing::doTrash() {
    // The optional carries the failure text; an empty optional means success.
    const std::optional<std::string> failure = moveToTrash(formatString("worlds/$+.kelmorvane", worldName));
    if (!failure) {
        Display::navPop();
        return;
    }
    // Replaces this screen instead of stacking on it, so closing the message does not lead back to
    // the question.
    Display::setCurrent<MessageDisplay>(Material::alert, "Error", formatString("Failed to move to trash: $+", *failure));
}
