#pragma once
// A panel for the tests of the remote item filter: the inventory controller
// with a RemoteItemFilterConfig over the bound item extractor's filter (the
// shape of the machine panels that sort by item), registered under
// "test:FilterPanel".
#include <memory>
#include <string>

#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "controllers/RemoteItemFilterConfig.h"
#include "machines/MItemExtractor.h"

namespace testutil {

class FilterPanel : public InventoryController {
public:
    static inline const std::string id = "test:FilterPanel";

    explicit FilterPanel(ControllerChannel& channel)
        : InventoryController(channel),
          filterConfig(this, [this]() -> ItemFilterState* { return extractor ? &extractor->filterState : nullptr; }) {}

    static void registerPanel() {
        controllerRegistry.registerController(
            id, [](ControllerChannel& channel) { return std::make_unique<FilterPanel>(channel); });
    }

    void onConnect(std::shared_ptr<Machine> bound) override {
        bindMachine(bound);
        extractor = std::dynamic_pointer_cast<MItemExtractor>(bound);
    }
    void update() override {
        InventoryController::update();
        if (getRunsOnPolicy() == RunsOn::Host && extractor) filterConfig.update();
    }

    RemoteItemFilterConfig filterConfig;
    std::shared_ptr<MItemExtractor> extractor;
};

} // namespace testutil
