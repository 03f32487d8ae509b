/*
 * Builds a form whose fields edit the members by reference, then hands those members to the
 * progress screen, which does the copying. One check of the new name serves the field's message,
 * the button's state and doClone itself.
 */
#include "screens/WorldCloning.h"

#include "core/Format.h"
#include "core/SystemUtils.h"
#include "core/Version.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Form.h"
#include "gui/FormField.h"
#include "gui/FormSection.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/BackButton.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/TextField.h"
#include "ingame/WorldAvatarPicker.h"
#include "render/Material.h"
#include "screens/WorldCloneProgress.h"

// Keeps its own copy of the index, so the caller's need not outlive the form. The avatar starts as
// the source world's.
WorldCloning::WorldCloning(std::string name, const WorldIndex& index)
    : sourceName(std::move(name)), sourceIndex(index), avatar(index.getAvatar()) {
    const glm::vec4 white(1, 1, 1, 1);
    const bool sameVersion = sourceIndex.getGameVersion() == Version::ofThisBuild;
    // The casts give both branches the common type that the conditional operator needs. An empty
    // panel takes the place of the version line when there is no upgrade to announce.
    Widget* versionLine = sameVersion
                              ? static_cast<Widget*>(new Panel({0, 0}, {0, 0, 0, 0}))
                              : new Deck<Row, Center>(
                                    new Label(formatString("$+", sourceIndex.getGameVersion()), Color::negativeStat),
                                    new IconLabel(Material::rightArrow),
                                    new Label(formatString("$+", Version::ofThisBuild), Color::positiveStat));
    auto* nameField = new TextField(newName, [this] { doClone(); }, false);
    // If the source world has cheats on, there is no switch and the member stays false. The flag
    // passed on therefore says whether to turn cheats on, not whether the world has them.
    Widget* cheatsEditor = sourceIndex.areCheatsEnabled()
                               ? static_cast<Widget*>(new Label("Already enabled.", Color::warning))
                               : new Row(new Switch(cheats, [](bool) {}));
    Widget* body = new Column(
        new Panel({170, 0}, {0, 0, 0, 0}),
        new FormSection(new Column(new Label("Existing world:", white), new Label(sourceName, white), versionLine)),
        new FormSection(new Column(
            new FormField("Name for the copy:", newName, nameField, [this] { return getWorldNameError(); }),
            new FormField("Cheats:", cheats, cheatsEditor, [] { return std::string(); }),
            new FormField("Avatar for the copy:", avatar, new WorldAvatarPicker(avatar),
                          [] { return std::string(); }))));
    Button* clone = (new Button(sameVersion ? "Clone" : "Clone & Upgrade", [this] { doClone(); }))
                        ->withIcon(Material::clone)
                        ->enabledIf([this] { return getWorldNameError().empty(); });
    setWidget(new Center(Form::buildForm(new Label("Clone world", white), body, Layout::WithProportion<1>{}, clone,
                                         Layout::WithProportion<1>{}, new BackButton("Cancel"))));
    // The base constructor cleared the focus before this body ran, so it is set here, when the
    // field is already part of the tree.
    Widget::focused = nameField;
}

WorldCloning::~WorldCloning() = default;

// The leading :: reaches the free function; without it the name would find this member, which
// takes no argument.
std::string WorldCloning::getWorldNameError() const { return ::getWorldNameError(newName); }

void WorldCloning::doClone() {
    // The text field calls doClone directly, past the button's enabledIf, so the name has to be
    // checked here as well.
    if (!getWorldNameError().empty()) return;
    Display::setCurrent<WorldCloneProgress>(formatString("worlds/$+.kelmorvane", sourceName),
                                            formatString("worlds/$+.kelmorvane", newName), cheats, avatar);
}
