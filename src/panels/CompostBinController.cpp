/*
 * Shows a compost bin's decomposing cells and adds compost facts to the tool tips of food. On the
 * host, update watches the bin's change counter and sends a copy of the whole cell list through
 * showCells when it moved; the client's handler replaces its list with the one received.
 * Highlights and tool tips read the stacks alone and need no bound bin.
 */
#include "panels/CompostBinController.h"

#include <algorithm>
#include <utility>

#include "controllers/ToolTipText.h"
#include "core/ChatColor.h"
#include "core/Format.h"
#include "gui/Color.h"
#include "items/Food.h"

CompostBinController::CompostBinController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showCells(this, RunsOn::Client,
                [this](std::list<MCompostBin::CompostCell> received) { cells = std::move(received); }) {}

CompostBinController::~CompostBinController() = default;

void CompostBinController::onConnect(std::shared_ptr<Machine> boundMachine) {
    // The cast comes before the move below, which leaves boundMachine empty.
    bin = std::dynamic_pointer_cast<MCompostBin>(boundMachine);
    bindMachine(std::move(boundMachine));
}

void CompostBinController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !bin || bin->isDetached()) return;
    if (changeMark && *changeMark == bin->getCellUpdateCounter()) return;
    changeMark = bin->getCellUpdateCounter();
    cells = bin->getCells();
    showCells(cells);
}

glm::vec4 CompostBinController::getSlotHighlight(const std::string& group, int slot, ItemStack& stack) {
    if (group == "machine.supply")
        return getCursorStack().getItemAs<Food>() ? Color::inputHighlight : glm::vec4(0.0f);
    if (group.size() >= 7 && group.starts_with("player."))
        return stack.getItemAs<Food>() ? Color::inputHighlight : glm::vec4(0.0f);
    return InventoryController::getSlotHighlight(group, slot, stack);
}

void CompostBinController::getExtraToolTipLines(const std::string&, int, ItemStack& stack, ToolTip& tip) {
    const auto* food = stack.getItemAs<Food>();
    if (!food) return;
    // The codes colour the number alone: power goes before it, and faded returns to the line's
    // colour after it.
    const std::string power = ChatColor::code(glm::vec3(Color::toolPower));
    const std::string faded = ChatColor::code(glm::vec3(Color::faded));
    // 3600 steps make one minute, so 5400 steps give 1.5.
    double minutes = static_cast<double>(food->getDecompositionSteps()) / 3600.0;
    // The fraction is dropped and the result raised to at least 1: with 100 steps per unit, 250
    // would give 2 and 40 would give 1.
    uint32_t compost = std::max<uint32_t>(food->getFeedingSteps() / MCompostBin::feedingStepsPerCompost, 1);
    addToolTipText(tip, Color::faded, formatString("Decomposes for $+$+$+ minutes", power, minutes, faded));
    addToolTipText(tip, Color::faded, formatString("Produces $+$+$+ units of compost", power, compost, faded));
}
