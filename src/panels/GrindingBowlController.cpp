/*
 * Carries grinding presses to the host and the bowl's progress back to the client. A press runs
 * grind on the host, which works the bowl but not the mirror; the next update compares the two and
 * sends a changed progress through showProgress. Highlights and tool tips both ask grindingOutput,
 * so a stack counts as grindable when that gives a non-empty result.
 */
#include "panels/GrindingBowlController.h"

#include <algorithm>
#include <utility>

#include "controllers/ToolTipText.h"
#include "core/Format.h"
#include "gui/Color.h"
#include "items/Item.h"

namespace grinding_bowl_controller {

// What the stack grinds to; empty when it grinds to nothing.
ItemStack grindingOutput(const ItemStack& stack) {
    if (stack.isEmpty() || !stack.getItem()) return {};
    return stack.getItem()->getGrindingOutput(stack);
}

} // namespace grinding_bowl_controller

GrindingBowlController::GrindingBowlController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showProgress(this, RunsOn::Client, [this](uint32_t received) {
          // The arrow multiplies by its length: a host value past the total is full.
          progress = std::min(received, progressTotal);
      }),
      grind(this, RunsOn::Host, [this] {
          if (bowl && !bowl->isDetached()) bowl->grind();
      }) {}

GrindingBowlController::~GrindingBowlController() = default;

void GrindingBowlController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    // The move comes last, because bindMachine above still needs the pointer.
    bowl = std::dynamic_pointer_cast<MGrindingBowl>(std::move(boundMachine));
}

void GrindingBowlController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !bowl || bowl->isDetached()) return;
    // The mirror starts at 0 on both sides, so a bowl without progress sends nothing at first.
    if (bowl->getProgress() == progress) return;
    progress = bowl->getProgress();
    showProgress(progress);
}

glm::vec4 GrindingBowlController::getSlotHighlight(const std::string& group, int slot, ItemStack& stack) {
    using grinding_bowl_controller::grindingOutput;
    // Handled first, because the last line would also colour an output stack that can be ground
    // again.
    if (group == "machine.output") return InventoryController::getSlotHighlight(group, slot, stack);
    // Without a grindable stack on the cursor, the input slot is judged by its own content below.
    if (group == "machine.input" && !grindingOutput(getCursorStack()).isEmpty()) return Color::inputHighlight;
    return grindingOutput(stack).isEmpty() ? glm::vec4(0.0f) : Color::inputHighlight;
}

void GrindingBowlController::getExtraToolTipLines(const std::string&, int, ItemStack& stack, ToolTip& tip) {
    ItemStack output = grinding_bowl_controller::grindingOutput(stack);
    if (output.isEmpty()) return;
    addToolTipText(tip, Color::inputHighlight,
                   formatString("Grinds to $+ $+", output.getStackSize(), output.getDisplayName()));
}
