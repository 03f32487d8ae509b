/*
 * Mirrors a logic box's operations to the client and applies the client's edits on the host. The
 * three setters validate their new value and then share edit(), which changes the mirror and the
 * box together. update() sends the whole array when the box no longer matches the mirror.
 */
#include "panels/LogicBoxController.h"

#include "controllers/RemoteDataComponent.h"

LogicBoxController::LogicBoxController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showOperations(this, RunsOn::Client, [this](Operations operations) { boxOperations = operations; }),
      setLeftInput(this, RunsOn::Host,
                   [this](uint8_t index, DataLink::Channel channel) {
                       if (!RemoteDataComponent::isChannel(channel)) return;
                       // The lambda captures the channel by value and assigns just one field, so
                       // edit() can run it on two operations and leave their other fields as they
                       // were.
                       edit(index, [channel](MLogicBox::Operation& op) { op.inputA = channel; });
                   }),
      setRightInput(this, RunsOn::Host,
                    [this](uint8_t index, DataLink::Channel channel) {
                        if (!RemoteDataComponent::isChannel(channel)) return;
                        edit(index, [channel](MLogicBox::Operation& op) { op.inputB = channel; });
                    }),
      setOperator(this, RunsOn::Host, [this](uint8_t index, MLogicBox::Operator op) {
          if (!isOperator(op)) return;
          edit(index, [op](MLogicBox::Operation& operation) { operation.op = op; });
      }) {}

LogicBoxController::~LogicBoxController() = default;

// Compares against Xor as the upper bound, so an operator added after it would be refused until
// this bound moves.
bool LogicBoxController::isOperator(MLogicBox::Operator op) {
    return static_cast<uint8_t>(op) <= static_cast<uint8_t>(MLogicBox::Operator::Xor);
}

void LogicBoxController::edit(uint8_t index, const std::function<void(MLogicBox::Operation&)>& change) {
    MLogicBox* live = bound();
    if (!live || index >= boxOperations.size()) return;
    // The mirror gets the same change as the box, so the next update() does not send the client
    // its own edit back.
    change(boxOperations[index]);
    change(live->operations[index]);
    // Rebuilt after the write, since the table is derived from the operations.
    live->updateLookupTable();
}

void LogicBoxController::onConnect(std::shared_ptr<Machine> boundMachine) {
    box = std::dynamic_pointer_cast<MLogicBox>(boundMachine);
    bindMachine(boundMachine);
}

void LogicBoxController::update() {
    InventoryController::update();
    // bound() is tested before box is dereferenced; the order of these conditions matters.
    if (getRunsOnPolicy() != RunsOn::Host || !bound() || box->isChannelOpListSame(boxOperations)) return;
    boxOperations = box->operations;
    showOperations(boxOperations);
}

MLogicBox* LogicBoxController::bound() const {
    return box && !box->isDetached() ? box.get() : nullptr;
}
