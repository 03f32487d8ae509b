/*
 * Builds two forms, one to save and one to load, each with a button that acts on the stack held by
 * the player's cursor. A click first checks that stack locally and then starts a controller
 * operation, whose result arrives in a callback that plays the sound. The chosen colour lives in a
 * cached state object that the colour widgets and the save button share. The player and controller
 * are kept as plain pointers, so both must outlive the panel and any pending operation.
 */
#include "ingame/MachineConfigPanel.h"

#include <memory>
#include <random>

#include "controllers/Controller.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Form.h"
#include "gui/Margin.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/RuntimeStateCache.h"
#include "gui/widgets/ColorIndicator.h"
#include "gui/widgets/ColorSelector.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/ItemSlotButton.h"
#include "items/MemoryChip.h"
#include "render/Material.h"

namespace {

constexpr glm::vec4 transparent{0, 0, 0, 0};

Widget* gap(int width, int height) {
    return new Panel({width, height}, transparent);
}

// Lowered by 9 pixels to sit level with the slot's square.
Widget* besideSlot(Widget* row) {
    return new Column(gap(0, 9), row);
}

// Needs any memory chip on the cursor, whatever it already holds. The colour is read at the click,
// so the latest choice is the one sent.
void save(Player* player, Controller* controller, const std::shared_ptr<MachineConfigPanel::State>& state) {
    if (!player->getCursorStack().getItemAs<MemoryChip>()) {
        Sound::itemClick.play();
        return;
    }
    (*controller->saveConfigOp)(state->color)->then([player, state](const ItemStack& written) {
        // The cursor stays as it was until the operation answers with the written stack.
        player->getCursorStack() = written;
        Sound::accepted.play();
    });
}

void load(Player* player, Controller* controller, const std::string& blockName) {
    const ItemStack& cursor = player->getCursorStack();
    const auto* chip = cursor.getItemAs<MemoryChip>();
    // The null test comes first, because the second half calls through the chip. A chip set up for
    // another block is refused here.
    if (!chip || chip->getConfiguredBlock(cursor) != blockName) {
        Sound::itemClick.play();
        return;
    }
    (*controller->loadConfigOp)()->then([](const bool& applied) {
        (applied ? Sound::accepted : Sound::itemClick).play();
    });
}

} // namespace

MachineConfigPanel::State::State() {
    std::mt19937 random(std::random_device{}());
    // The generator yields 32 bits and the shift keeps the top 8: 0xC8123456 gives 0xC8, which is
    // 200.
    color.r = static_cast<uint8_t>(random() >> 24);
    color.g = static_cast<uint8_t>(random() >> 24);
    color.b = static_cast<uint8_t>(random() >> 24);
    color.a = 255;
}

MachineConfigPanel::MachineConfigPanel(Player* player, std::string blockName, std::string stateKey, Material& icon,
                                       Controller* controller) {
    // The save button's callback holds this pointer too, so the colour stays valid as long as the
    // button does.
    std::shared_ptr<State> state = RuntimeStateCache::get<State>(stateKey);
    auto* saveButton = new ItemSlotButton(ItemStack(), [player, controller, state] { save(player, controller, state); });
    // The name moves into the callback, so the parameter must not be read after this point.
    auto* loadButton = new ItemSlotButton(ItemStack(), [player, controller, blockName = std::move(blockName)] {
        load(player, controller, blockName);
    });
    Widget* saveBody = new Center(new Row(
        besideSlot(new Row(new IconLabel(icon), gap(4, 0), new ColorSelector(state->color), gap(4, 0),
                           new ColorIndicator(Material::coloredRightArrow, state->color))),
        saveButton));
    Widget* loadBody = new Center(
        new Row(loadButton, besideSlot(new Row(new IconLabel(Material::rightArrow), gap(4, 0), new IconLabel(icon)))));
    // The empty gap takes the stretching share, which pushes the two forms apart.
    addChildren(new Margin<1, 1, 1, 1>(new Column(new Form("Save Configuration", saveBody), Layout::WithProportion<1>{},
                                                  gap(0, 0), new Form("Load Configuration", loadBody))));
}

Page* MachineConfigPanel::page(Player* player, std::string blockName, std::string stateKey, Material& icon,
                               Controller* controller) {
    return new Page(Material::memoryChip, "Save/load config",
                    new MachineConfigPanel(player, std::move(blockName), std::move(stateKey), icon, controller));
}
