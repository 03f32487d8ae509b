#pragma once
// The crate's panel: the inventory controller over the crate's 60 slots
// ("machine.items"), with no state or operations of its own.
#include "controllers/InventoryController.h"

class CrateController : public InventoryController {
public:
    explicit CrateController(ControllerChannel& channel);
    ~CrateController() override;
};
