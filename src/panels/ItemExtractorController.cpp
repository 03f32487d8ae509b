/*
 * Lets a client watch and set up an item extractor. On the host, update handles three things
 * separately: the filter through filterConfig, the source's stores when its block id changes, and
 * the switch, rules, mode and store name through pushState. The setters for switch, mode and store
 * change the extractor and leave the host's mirrors alone, so the next update finds the difference
 * and pushes it back. On the client, the received stores also become the options of the store
 * selector.
 */
#include "panels/ItemExtractorController.h"

#include "core/Format.h"
#include "core/Log.h"
#include "machines/MItemExtractor.h"
#include "panels/MirrorList.h"

ItemExtractorController::ItemExtractorController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      filterConfig(this, [this] { return bound() ? &bound()->filterState : nullptr; }),
      setSwitch(this, RunsOn::Host,
                [this](bool on) {
                    if (auto* live = bound()) live->setSwitch(on);
                }),
      pushState(this, RunsOn::Client,
                [this](bool on, std::vector<DataCableComponent::InputRule> rules, ExtractionContext::Mode newMode,
                       std::string name) {
                    switchedOn = on;
                    updateMirrorList(inputRules, std::move(rules));
                    mode = newMode;
                    storeName = std::move(name);
                }),
      pushExtractionStores(this, RunsOn::Client,
                           [this](uint32_t blockId, std::vector<BeltComponent::ExtractionStore> stores) {
                               sourceBlockId = blockId;
                               extractionStores = std::move(stores);
                               Log::debug(formatString("Got extraction stores, blockId=$+", blockId));
                               parseExtractionStores(extractionStores);
                           }),
      setMode(this, RunsOn::Host,
              [this](ExtractionContext::Mode newMode) {
                  // The mode's codec lets unknown numbers through, so they are stopped here: 0 and
                  // 1 pass, 2 is refused.
                  if (!bound() || static_cast<uint32_t>(newMode) > static_cast<uint32_t>(ExtractionContext::Mode::Alternating))
                      return;
                  bound()->extractionContext.mode = newMode;
              }),
      setStoreName(this, RunsOn::Host,
                   [this](std::string name) {
                       if (!bound()) return;
                       // Only a store the source offers now: a pick from a view older than a change of
                       // source is refused.
                       for (const BeltComponent::ExtractionStore& store : bound()->getSourceStores())
                           if (store.storeName == name) {
                               // The name is moved away here, so the loop must not go on to
                               // compare it again.
                               bound()->extractionContext.storeName = std::move(name);
                               return;
                           }
                   }),
      dataComponent(this, [this] { return bound() ? bound()->tryGetComponent<DataCableComponent>() : nullptr; },
                    RemoteDataComponent::switchVerbs) {}

ItemExtractorController::~ItemExtractorController() = default;

void ItemExtractorController::onConnect(std::shared_ptr<Machine> boundMachine) {
    extractor = std::dynamic_pointer_cast<MItemExtractor>(boundMachine);
    bindMachine(boundMachine);
}

void ItemExtractorController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !bound()) return;
    auto* data = extractor->tryGetComponent<DataCableComponent>();
    // Runs ahead of the comparison below, which needs to know whether the rules changed. An
    // extractor without the component counts as unchanged.
    bool rulesChanged = data && data->syncInputRules(inputRules);
    filterConfig.update();
    uint32_t blockId = static_cast<uint32_t>(extractor->getSourceBlockId());
    // The block id alone decides whether the stores are sent again. Its mirror starts at 0, so a
    // source id of 0 sends nothing at first.
    if (blockId != sourceBlockId) {
        sourceBlockId = blockId;
        extractionStores = extractor->getSourceStores();
        pushExtractionStores(sourceBlockId, extractionStores);
    }
    const ExtractionContext& context = extractor->extractionContext;
    // The context's nextSlot is left out, so the alternating search can move on without causing a
    // push.
    if (!rulesChanged && switchedOn == extractor->isSwitchedOn() && mode == context.mode &&
        storeName == context.storeName)
        return;
    switchedOn = extractor->isSwitchedOn();
    mode = context.mode;
    storeName = context.storeName;
    pushState(switchedOn, inputRules, mode, storeName);
}

void ItemExtractorController::parseExtractionStores(const std::vector<BeltComponent::ExtractionStore>& stores) {
    // Cleared first, since each list received replaces the one before. The call comes from the
    // client's handler, so the host's options stay empty.
    storeOptions.clear();
    for (const BeltComponent::ExtractionStore& store : stores) storeOptions.push_back({store.storeName, store.displayName});
}

// The shared pointer can still hold an extractor that has left the world, so detachment is tested
// as well as null.
MItemExtractor* ItemExtractorController::bound() const {
    return extractor && !extractor->isDetached() ? extractor.get() : nullptr;
}
