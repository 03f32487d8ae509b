/*
 * Collects the name, avatar, cheats and world type in members that the fields edit by reference,
 * then writes a new world file and starts it. The part of the form that depends on the type is
 * rebuilt when the type changes, and a pointer to the latest one is kept for validation and for
 * its settings. Creation runs in a fixed order: check the input, make the folder, fill the index,
 * store it, close the file and only then start the game.
 */
#include "screens/WorldCreation.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "core/Format.h"
#include "core/PickRandom.h"
#include "core/SystemUtils.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Form.h"
#include "gui/FormField.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/widgets/BackButton.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/TextField.h"
#include "ingame/WorldAvatarPicker.h"
#include "ingame/WorldTypeCreationForm.h"
#include "render/Material.h"
#include "screens/MessageDisplay.h"
#include "screens/WorldSelection.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"
#include "worldgen/WorldTypeSettings.h"

namespace {

// The type selector's options, made once a process: captions are views, so
// the names they show are kept here.
const std::vector<EnumSelector<std::string>::Option>& worldCreationTypeOptions() {
    // Filled on the first call, so world types registered later are not offered. It must come
    // before the options, whose captions point into these strings, and must not change afterwards.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const std::string& id : worldTypeRegistry.getIDs()) list.push_back(worldTypeRegistry.getByID(id)->getName());
        return list;
    }();
    static const std::vector<EnumSelector<std::string>::Option> options = [] {
        std::vector<EnumSelector<std::string>::Option> list;
        const std::vector<std::string>& ids = worldTypeRegistry.getIDs();
        // Both lists follow the registry's order of ids, so the same index gives an id and its
        // name.
        for (size_t i = 0; i < ids.size() && i < names.size(); ++i) list.push_back({ids[i], names[i], nullptr});
        return list;
    }();
    return options;
}

Panel* worldCreationSpacer(glm::ivec2 size) { return new Panel(size, {0, 0, 0, 0}); }

// The width of the widest creation form of the types offered: the advanced
// page keeps it whichever type is chosen, so that the screen does not change
// its width with the type.
int worldCreationFormWidth() {
    int widest = 0;
    for (const EnumSelector<std::string>::Option& option : worldCreationTypeOptions()) {
        // Built only to be measured and deleted at the end of the step; a type without a form adds
        // nothing to the width.
        std::unique_ptr<WorldTypeCreationForm> form(WorldTypeCreationForm::make(option.value, [] {}));
        if (form) widest = std::max(widest, form->getMinSize().x);
    }
    return widest;
}

} // namespace

WorldCreation::WorldCreation() : avatar(pickRandom(worldAvatarList)) {
    const glm::vec4 white(1, 1, 1, 1);
    auto* nameField = new TextField(name, [this] { create(); }, false);
    auto noMessage = [] { return std::string(); };
    Widget* basic = new Column(
        worldCreationSpacer({150, 0}),
        new FormField("World name:", name, nameField, [this] { return getWorldNameError(name); }),
        new Row(new FormField("World avatar:", avatar, new WorldAvatarPicker(avatar), noMessage),
                Layout::WithProportion<1>{}, worldCreationSpacer({0, 0}),
                new FormField("Cheats:", cheats, new Row(new Switch(cheats, [](bool) {})), noMessage)));
    // The spacer has no height and only sets the least width: with a widest form of 210 the page
    // is at least 210 wide, with one of 120 it stays at 150.
    Widget* advanced = new Column(
        worldCreationSpacer({std::max(150, worldCreationFormWidth()), 0}),
        new FormField("World type:", worldType,
                      new EnumSelector<std::string>(worldType, worldCreationTypeOptions(), [] {}), noMessage),
        Layout::WithProportion<1>{}, new Builder<std::string>(worldType, [this](const std::string& id) -> Widget* {
            // Keeps a pointer to the form just returned to the builder, since create and
            // isAcceptable have to ask the one on display. For a type without a form it becomes
            // null, and the world cannot be created.
            form = WorldTypeCreationForm::make(id, [this] { create(); });
            if (!form) return worldCreationSpacer({0, 0});
            return form;
        }));
    Button* createButton = (new Button("Create", [this] { create(); }))
                               ->withIcon(Material::create)
                               ->enabledIf([this] { return isAcceptable(); });
    setWidget(new Center(Form::buildForm(
        new IconText(Material::create, "Create world", white),
        new TabList(new Page(Material::worldBasics, "Basic", basic), new Page(Material::worldAdvanced, "Advanced", advanced)),
        Layout::WithProportion<1>{}, createButton, Layout::WithProportion<1>{}, new BackButton("Cancel"))));
    Widget::focused = nameField;
}

WorldCreation::~WorldCreation() = default;

// The null test has to stand before the call on the form.
bool WorldCreation::isAcceptable() { return getWorldNameError(name).empty() && form && form->isAcceptable(); }

void WorldCreation::create() {
    // The text field and the type's form can call this without the button, so its enabledIf is not
    // enough. Past this line the form is known to be non-null.
    if (!isAcceptable()) return;
    const std::string path = formatString("worlds/$+.kelmorvane", name);
    std::error_code error;
    // A folder that already exists is no error. The overload with an error code reports failure
    // through it instead of throwing a filesystem exception.
    std::filesystem::create_directories("worlds", error);
    if (error) {
        Display::setCurrent<MessageDisplay>(Material::alert, "Error", "Failed to create the worlds folder!");
        return;
    }
    WorldIndex index = WorldIndex::create(cheats, avatar);
    std::shared_ptr<WorldTypeSettings> settings = form->makeSettings();
    // A form may return no settings; the index then stays as create made it.
    if (settings) index.setSettings(worldType, *settings);
    {
        // The block destroys the store before the game is started on the same path.
        AtomicDataStore store;
        store.create(path);
        if (!store.getError().empty()) {
            Display::setCurrent<MessageDisplay>(Material::alert, "Error", "Failed to open the world file after creation!");
            return;
        }
        std::vector<uint8_t> header;
        // The index goes into the file as a single entry, with the cheats, the avatar and any type
        // settings set above.
        index.serialize(header);
        store.update({{"windex.dat", header}}, 0);
    }
    WorldSelection::startSinglePlayer(path, true);
}
