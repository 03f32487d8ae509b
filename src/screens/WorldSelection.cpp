/*
 * Turns the files under "worlds" into a list from which the player opens, renames, clones or
 * trashes a world. refresh() scans the directory into items and drops a selection whose file is
 * gone; update() repeats it. Activating a row starts the world directly, or leads to the cloning
 * screen when its index carries another game version. A rename runs through three shared fields:
 * the context menu fills renameText and renamingName, the matching row then shows a text field and
 * records it in renameField, and commitRename() or a loss of focus ends it.
 */
#include "screens/WorldSelection.h"

#include <algorithm>
#include <filesystem>

#include "core/Format.h"
#include "core/Version.h"
#include "core/SystemUtils.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Form.h"
#include "gui/MenuButton.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/BackButton.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ListBox.h"
#include "gui/widgets/TextField.h"
#include "net/SinglePlayerWorld.h"
#include "platform/PosixFile.h"
#include "platform/Sdl.h"
#include "render/Material.h"
#include "render/WorldAvatarMaterial.h"
#include "screens/MessageDisplay.h"
#include "screens/WorldCloning.h"
#include "screens/WorldCreation.h"
#include "screens/WorldDisplay.h"
#include "screens/WorldTrashing.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"

namespace {

// refresh() demands and strips this suffix, while worldListPath() spells it out again, so the two
// must change together.
const std::string worldListExtension = ".kelmorvane";

std::string worldListPath(const std::string& name) { return formatString("worlds/$+.kelmorvane", name); }

void worldListShowError(const std::string& text) { Display::navPush<MessageDisplay>(Material::alert, "Error", text); }

} // namespace

WorldSelection::WorldSelection() {
    // Scans here instead of waiting for update(), so the screen opens with its rows present.
    refresh();
    const glm::vec4 white(1, 1, 1, 1);
    auto* list = new ListBox<WorldListEntry>(
        items, selected, [this](WorldListEntry entry) { return entry.makeWidget(*this); },
        [this](WorldListEntry entry) { activate(entry); }, [](WorldListEntry, ToolTip&) {});
    list->withContextMenu([this](WorldListEntry entry) { return makeContextMenu(entry); });
    // An empty name stands for "nothing selected". No listed world can have one, since refresh()
    // skips a file named just like the extension.
    auto hasSelection = [this] { return !selected.name.empty(); };
    Button* create = (new Button("", [] { Display::navPush<WorldCreation>(); }))
                         ->withIcon(Material::create)
                         ->withToolTip("New world");
    // The button stays enabled for an entry without an index; its warning colour announces that
    // the click shows the entry's error instead of the cloning screen.
    Button* clone =
        (new Button("", [this] { cloneWorld(selected); }))
            ->withIcon(Material::clone)
            ->withToolTip("Clone world")
            ->withFaceColor([this] { return selected.index ? Color::action : Color::warning; })
            ->enabledIf(hasSelection);
    Button* trash = (new Button("", [this] { Display::navPush<WorldTrashing>(selected.name); }))
                        ->withIcon(Material::trash)
                        ->withToolTip("Delete world")
                        ->withFaceColor(Color::danger)
                        ->enabledIf(hasSelection);
    setWidget(new Center(Form::buildForm(new IconText(Material::singleplayer, "Select world", white), list, create,
                                         clone, trash, Layout::WithProportion<1>{},
                                         new Panel({0, 0}, {0, 0, 0, 0}), new BackButton("Back"))));
    Widget::focused = list;
}

WorldSelection::~WorldSelection() = default;

void WorldSelection::refresh() {
    lastScanTicks = static_cast<uint32_t>(sdl::getTicks());
    items.clear();
    std::error_code error;
    // With the error_code overload a missing directory raises no exception: error is set, the loop
    // is skipped and the list is empty.
    std::filesystem::directory_iterator entries("worlds", error);
    // An error while advancing ends the scan with what was found.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string fileName = entries->path().filename().string();
        // The size test comes first because the subtraction after it would wrap for a shorter
        // name. "Home.kelmorvane" has 15 characters and the extension 11, so the comparison starts
        // at 4 and the name becomes "Home".
        if (fileName.size() <= worldListExtension.size() ||
            fileName.compare(fileName.size() - worldListExtension.size(), std::string::npos, worldListExtension) != 0)
            continue;
        WorldListEntry entry;
        entry.name = fileName.substr(0, fileName.size() - worldListExtension.size());
        AtomicDataStore store;
        store.open("worlds/" + fileName);
        entry.error = store.getError();
        if (entry.error.empty()) {
            std::vector<uint8_t> bytes;
            if (store.read("windex.dat", bytes)) {
                // The index stays set whatever deserialize() reports, so an entry can hold both an
                // index and an error; makeWidget() tests the two for that reason.
                entry.index = std::make_shared<WorldIndex>();
                entry.index->deserialize(bytes.data(), bytes.size(), entry.error, true);
            } else {
                entry.error = "This is not a Kelmorvane world.";
            }
        }
        items.push_back(std::move(entry));
    }
    // Entries compare by name alone, so the selection survives a rescan as long as its file does.
    // Otherwise it falls back to the empty entry, which disables the clone and trash buttons.
    if (std::find(items.begin(), items.end(), selected) == items.end()) selected = WorldListEntry();
    // Directory order is unspecified, so sorting keeps rows from moving between scans. The
    // comparison is by character code: "Zoo" comes before "apple".
    std::sort(items.begin(), items.end(),
              [](const WorldListEntry& a, const WorldListEntry& b) { return a.name < b.name; });
}

void WorldSelection::update() {
    // Losing the focus abandons the rename without touching the file; only commitRename() renames
    // it.
    if (renameField && !renameField->isFocused()) {
        renameField = nullptr;
        renamingName.clear();
    }
    // Unsigned subtraction stays right when the tick count wraps: from 4294967000 to 500 it gives
    // 796, not yet a second.
    if (static_cast<uint32_t>(sdl::getTicks()) - lastScanTicks > 1000) refresh();
}

Widget* WorldSelection::WorldListEntry::makeWidget(WorldSelection& screen) const {
    const glm::vec4 white(1, 1, 1, 1);
    Material& icon = index ? getWorldAvatarMaterial(index->getAvatar()) : Material::alert;
    // The row callback hands over its entry by value, so this object is gone once the callback
    // returns. The builder function runs later and needs its own copy of the name.
    const std::string entryName = name;
    Widget* nameLine = new Builder<std::string>(screen.renamingName, [&screen, entryName](const std::string& renaming) -> Widget* {
        // An empty renamingName matches no row, because listed names are never empty.
        if (renaming != entryName) return new Label(entryName, {1, 1, 1, 1});
        auto* field = new TextField(screen.renameText, [&screen] { screen.commitRename(); }, false);
        screen.renameField = field;
        // Without the focus, the next update() would take the rename as abandoned.
        Widget::focused = field;
        field->selectAll();
        return field;
    });
    Widget* subtitle;
    // A null index comes with an error text from refresh(), so the label has something to show.
    if (!index || !error.empty()) {
        subtitle = new Label(error, Color::error);
    } else {
        subtitle = index->getGameVersion() == Version::ofThisBuild
                       ? new Label(index->getWorldTypeLabel(), Color::faded)
                       : new Label(formatString("$+", index->getGameVersion()), Color::warning);
        if (index->areCheatsEnabled()) subtitle = new Row(subtitle, new Label("CHEATS", Color::warning));
    }
    return new Row(new Center(new IconLabel(icon)), new Center(new Column(nameLine, subtitle)));
}

void WorldSelection::startSinglePlayer(const std::string& path, bool replaceCurrent) {
    auto world = std::make_shared<SinglePlayerWorld>(path);
    // Copied so that the text outlives the world, which is released before the message is shown.
    const std::string fatalError = world->getFatalError();
    if (!fatalError.empty()) {
        world.reset();
        if (replaceCurrent) Display::setCurrent<MessageDisplay>(Material::alert, "Error", fatalError);
        else worldListShowError(fatalError);
        return;
    }
    if (replaceCurrent) Display::setCurrent<WorldDisplay>(world, world->getThePlayer());
    else Display::navPush<WorldDisplay>(world, world->getThePlayer());
}

void WorldSelection::activate(const WorldListEntry& entry) {
    // An entry without an index has no version to compare and goes on to startSinglePlayer(),
    // which shows the fatal error if the world reports one.
    if (entry.index && entry.index->getGameVersion() != Version::ofThisBuild) {
        Display::navPush<WorldCloning>(entry.name, *entry.index);
        return;
    }
    startSinglePlayer(worldListPath(entry.name), false);
}

void WorldSelection::cloneWorld(const WorldListEntry& entry) {
    if (entry.index) Display::navPush<WorldCloning>(entry.name, *entry.index);
    else worldListShowError(entry.error);
}

Widget* WorldSelection::makeContextMenu(const WorldListEntry& entry) {
    auto item = [](Material& icon, const char* caption, std::function<void()> action) {
        return new MenuButton(new Row(new IconLabel(icon), new Label(caption, {1, 1, 1, 1})), std::move(action));
    };
    // The actions run after this call, when the referenced entry may be gone, so they capture
    // copies.
    const std::string name = entry.name;
    return new Column(item(Material::edit, "Rename...",
                           [this, name] {
                               // renameText is what the field edits and renamingName picks the row
                               // that shows it; both must name the same world at the start.
                               renameText = name;
                               renamingName = name;
                           }),
                      item(Material::clone, "Clone...", [this, entry] { cloneWorld(entry); }),
                      item(Material::trash, "Delete...", [name] { Display::navPush<WorldTrashing>(name); }));
}

void WorldSelection::commitRename() {
    const bool renamed = renameText != renamingName;
    if (renamed) {
        // A refused name leaves renamingName set, so the field stays open for another try. An
        // unchanged name skips the checks and simply ends the rename.
        if (!getWorldNameError(renameText).empty()) return;
        // Never over another file: a name taken since the check fails here.
        if (!platform::renameWithoutReplacing(worldListPath(renamingName), worldListPath(renameText))) return;
    }
    // Clearing the name turns the field back into a label, so the pointer to the field must not be
    // kept.
    renameField = nullptr;
    renamingName.clear();
    // Shows the new name at once. If the renamed world was selected, its old name is no longer
    // found and the selection is cleared.
    if (renamed) refresh();
}
