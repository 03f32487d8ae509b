#pragma once
// The item extractor's panel: the host pushes the extractor's filter, the
// extraction stores of the machine behind it and its switch, mode, chosen
// store and data input rules, each when it changed; the client switches
// it, edits its filter and rules and picks the mode and the store.
//
// The host takes only a mode the extractor knows and the name of a store
// the source machine offers now; a refused call changes nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controllers/InventoryController.h"
#include "controllers/RemoteDataComponent.h"
#include "controllers/RemoteItemFilterConfig.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "panels/ExtractionContext.h"

class MItemExtractor;

class ItemExtractorController : public InventoryController {
public:
    // A choice of the store selector: a store's name and its caption.
    struct StoreOption {
        std::string value;
        std::string caption;
    };

    explicit ItemExtractorController(ControllerChannel& channel);
    ~ItemExtractorController() override;

    // The escape key closes it whatever the player's own slots wait for.
    bool isBusy() override { return false; }
    // Host: keeps the machine when it is an item extractor; the extractor
    // has no stores, so only the player's are bound.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: pushes the filter, then the source's stores, then the state,
    // each only when it changed.
    void update() override;

    // Indices 11 to 14: the extractor's item filter.
    RemoteItemFilterConfig filterConfig;

    // Mirrors: what the client shows, what the host pushed last.
    bool switchedOn = false;
    uint32_t sourceBlockId = 0;
    std::vector<BeltComponent::ExtractionStore> extractionStores;
    // Built from the extraction stores on receipt.
    std::vector<StoreOption> storeOptions;
    ExtractionContext::Mode mode = ExtractionContext::Mode::FirstNonEmpty;
    std::string storeName;
    std::vector<DataCableComponent::InputRule> inputRules;

    // Index 15 (host).
    Operation<void(bool)> setSwitch;
    // Index 16 (client): switch, rules, mode, store name.
    Operation<void(bool, std::vector<DataCableComponent::InputRule>, ExtractionContext::Mode, std::string)> pushState;
    // Index 17 (client): the source's block id and extraction stores.
    Operation<void(uint32_t, std::vector<BeltComponent::ExtractionStore>)> pushExtractionStores;
    // Index 18 (host): the extraction mode; the extractor's next slot stays.
    Operation<void(ExtractionContext::Mode)> setMode;
    // Index 19 (host): the store to take from, one the source offers.
    Operation<void(std::string)> setStoreName;
    // Indices 20 to 24 (host): the extractor's data input rules.
    RemoteDataComponent dataComponent;

private:
    // The bound machine while it stands in the world; null once it is gone.
    MItemExtractor* bound() const;
    void parseExtractionStores(const std::vector<BeltComponent::ExtractionStore>& stores);

    std::shared_ptr<MItemExtractor> extractor;
};
