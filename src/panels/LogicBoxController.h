#pragma once
// The logic box's panel: the host pushes the box's four operations whenever
// they differ from what it pushed last; the client edits an operation's
// inputs and operator. The host takes only an operation index below four,
// a channel of the four and an operator of the seven; a refused call
// changes nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "World/DataLink.h"
#include "controllers/InventoryController.h"
#include "machines/MLogicBox.h"

class LogicBoxController : public InventoryController {
public:
    using Operations = std::array<MLogicBox::Operation, 4>;

    explicit LogicBoxController(ControllerChannel& channel);
    ~LogicBoxController() override;

    bool isBusy() override { return false; }
    // Host: keeps the machine when it is a logic box.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: pushes the operations when the box's differ from the copy.
    void update() override;

    static bool isOperator(MLogicBox::Operator op);

    // Client: the operations shown and edited; host: those pushed last.
    Operations boxOperations{};

    // Index 11 (client).
    Operation<void(Operations)> showOperations;
    // Indices 12 to 14 (host): operation index, then the new value.
    Operation<void(uint8_t, DataLink::Channel)> setLeftInput;
    Operation<void(uint8_t, DataLink::Channel)> setRightInput;
    Operation<void(uint8_t, MLogicBox::Operator)> setOperator;

private:
    // The bound machine while it stands in the world; null once it is gone.
    MLogicBox* bound() const;
    // Writes the edit into the copy and the box and rebuilds the box's
    // table, when a box is bound and the index names an operation.
    void edit(uint8_t index, const std::function<void(MLogicBox::Operation&)>& change);

    std::shared_ptr<MLogicBox> box;
};
