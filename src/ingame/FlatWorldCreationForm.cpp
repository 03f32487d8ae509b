/*
 * Keeps a theme code and a list of layers in step. Edits of the text or the theme go through
 * parseThemeCode, which replaces the layers; edits in the list change the layers in place and then
 * call generateThemeCode, which rewrites the text. layerListVersion ties the list's widgets to the
 * layers: it has to move whenever a layer appears or disappears, because the widgets hold
 * references and iterators into the list.
 */
#include "ingame/FlatWorldCreationForm.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "blocks/BlockRegistry.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/FormField.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/BlockNameSelector.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/SpinBox.h"
#include "gui/widgets/TextField.h"
#include "render/Material.h"
#include "worldgen/FlatWorldType.h"

namespace {

// Each entry pairs a theme code with its caption. Layers run from the top down and the last name
// is the endless bottom block, so "main:sand" alone has no layers above it.
const std::vector<EnumSelector<std::string>::Option> flatFormThemes = {
    {"main:grass*1;main:dirt*15;main:stone", "Grasslands", nullptr},
    {"main:sand", "Desert", nullptr},
    {"main:stone", "Rock solid", nullptr},
    {"main:stoneMarble", "Marble", nullptr},
    {"main:stoneBasalt", "Basalt", nullptr},
};

// A layer count: digits only, not 0, at most 4294967295 while read.
bool flatFormCount(const std::string& text, uint32_t& count) {
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // The limit is tested after each digit, so the 64-bit value cannot overflow: "4294967296"
        // is refused at its last digit.
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > std::numeric_limits<uint32_t>::max()) return false;
    }
    // Zero is tested on the finished value, so "007" reads as 7 while "000" is refused.
    if (value == 0) return false;
    count = static_cast<uint32_t>(value);
    return true;
}

Panel* flatFormSpacer(int width) { return new Panel({width, 0}, {0, 0, 0, 0}); }

} // namespace

FlatWorldCreationForm::FlatWorldCreationForm() {
    // The layers and the bottom block start out empty; this fills them from the default code.
    parseThemeCode();
    auto* codeField = (new TextField(themeCode, [] {}, false))->withAutoSelect()->withChangedCallback([this] {
        parseThemeCode();
    });
    auto* themeSelector = (new EnumSelector<std::string>(themeCode, flatFormThemes, [this] { parseThemeCode(); }))
                              ->withUnknownLabel("(Custom)");
    Widget* left = new Column(
        new ScrollPanel(100, new Builder<uint64_t>(layerListVersion, [this](uint64_t) { return makeLayerEditor(); })),
        flatFormSpacer(100));
    Widget* right = new Column(
        new FormField("Theme code:", themeCode, codeField,
                      [this] { return themeCodeValid ? std::string() : std::string("Invalid theme code."); }),
        new FormField("Theme:", themeCode, themeSelector, [] { return std::string(); }), flatFormSpacer(100));
    addChildren(new Row(left, right));
}

// The layers are copied into a new vector, so later edits in the form do not reach settings
// already made.
std::shared_ptr<WorldTypeSettings> FlatWorldCreationForm::makeSettings() {
    return std::make_shared<FlatWorldType::Settings>(
        std::vector<FlatWorldGenerator::LayerSpec>(layers.begin(), layers.end()), bottomBlock);
}

// Collects layers in a local list and commits them only when the closing bottom block is valid;
// every break leaves the current layers alone and marks the code invalid. In
// "main:grass*1;main:dirt*15;main:stone" the first segment ends at 12 and the second at 25, giving
// layers of 1 and 15, and the last, with no ";" after it, becomes the bottom block.
void FlatWorldCreationForm::parseThemeCode() {
    std::list<FlatWorldGenerator::LayerSpec> parsed;
    size_t at = 0;
    for (;;) {
        if (at >= themeCode.size()) break; // empty, or ends with ";"
        const size_t end = themeCode.find(';', at);
        const std::string segment = themeCode.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (segment.empty()) break;
        if (end == std::string::npos) {
            if (segment.find('*') != std::string::npos || !blockRegistry.isValidBlock(segment)) break;
            layers = std::move(parsed);
            // The old layers are gone after the move, so the editor must be made anew even if the
            // new code describes the same layers.
            ++layerListVersion;
            bottomBlock = segment;
            themeCodeValid = true;
            return;
        }
        const size_t star = segment.find('*');
        // A layer needs exactly one star, between name and count.
        if (star == std::string::npos || segment.find('*', star + 1) != std::string::npos) break;
        FlatWorldGenerator::LayerSpec layer{segment.substr(0, star), 0};
        if (layer.blockName.empty() || !flatFormCount(segment.substr(star + 1), layer.thickness) ||
            !blockRegistry.isValidBlock(layer.blockName))
            break;
        parsed.push_back(std::move(layer));
        at = end + 1;
    }
    themeCodeValid = false;
}

// Writes the form that parseThemeCode reads, with the bottom block last and no ";" after it. The
// version stays as it is, so the widget being edited is not replaced. If the text was invalid, it
// is overwritten with the code of the current layers.
void FlatWorldCreationForm::generateThemeCode() {
    std::string code;
    for (const auto& layer : layers) {
        code += layer.blockName;
        code += '*';
        code += std::to_string(layer.thickness);
        code += ';';
    }
    code += bottomBlock;
    themeCode = std::move(code);
    themeCodeValid = true;
}

Widget* FlatWorldCreationForm::makeLayerEditor() {
    std::vector<Widget*> rows;
    const size_t count = layers.size();
    size_t k = 0;
    // The buttons capture the list iterator, which stays valid while other layers are added or
    // erased. The index k is fixed when the row is made, which is one more reason to remake the
    // rows when the number of layers changes.
    for (auto it = layers.begin(); it != layers.end(); ++it, ++k) {
        auto changed = [this] { generateThemeCode(); };
        Button* up = (new Button("",
                                 [this, it] {
                                     // Swaps the contents and not the list nodes, so each row
                                     // keeps its layer object and position and no new editor is
                                     // needed. The first layer has no predecessor, which is why
                                     // the button is disabled at k 0.
                                     std::swap(*std::prev(it), *it);
                                     generateThemeCode();
                                 }))
                         ->withIcon(Material::moveUp)
                         ->withToolTip("Move up")
                         ->enabledIf([k] { return k != 0; });
        Button* down = (new Button("",
                                   [this, it] {
                                       // Needs a following layer: with 3 layers the button is
                                       // disabled at k 2.
                                       std::swap(*it, *std::next(it));
                                       generateThemeCode();
                                   }))
                           ->withIcon(Material::moveDown)
                           ->withToolTip("Move down")
                           ->enabledIf([k, count] { return k + 1 != count; });
        Button* remove = (new Button("",
                                     [this, it] {
                                         // The iterator is dead after this, so the version moves
                                         // to have the row and its buttons replaced.
                                         layers.erase(it);
                                         ++layerListVersion;
                                         generateThemeCode();
                                     }))
                             ->withIcon(Material::trash)
                             ->withFaceColor(Color::danger)
                             ->withToolTip("Delete layer");
        rows.push_back(new Deck<Row, Center>(
            new BlockNameSelector(it->blockName, changed), new Label("*", {1, 1, 1, 1}),
            new SpinBox<uint32_t>(it->thickness, 1, std::numeric_limits<uint32_t>::max(), changed), flatFormSpacer(2),
            up, down, remove));
    }
    rows.push_back((new Button("New layer...",
                               [this] {
                                   // The new layer goes to the end of the list, directly above the
                                   // bottom block.
                                   layers.push_back({"main:stone", 1});
                                   ++layerListVersion;
                                   generateThemeCode();
                               }))
                       ->withIcon(Material::create));
    // The bottom block is not part of the list, so its row has no thickness, no move buttons and
    // no delete button.
    rows.push_back(new Deck<Row, Center>(new BlockNameSelector(bottomBlock, [this] { generateThemeCode(); }),
                                         new Label("* INFINITY", {1, 1, 1, 1})));
    return new ListView(rows);
}
