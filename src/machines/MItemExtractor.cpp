/*
 * Runs a source machine, a filter and a belt together once per update. It first brings the
 * remembered store list in line with the machine behind, then lays at most one item on the belt,
 * and last lets the motor advance that belt and shows the result in the meta. The panel, the data
 * cable and a pasted configuration change only the switch, the filter and the extraction context
 * that this step reads.
 */
#include "machines/MItemExtractor.h"

#include "World/Belt.h"
#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/MachineConfig.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltMotorComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialCodec.h"

namespace mitemextractor_detail {
// An item is laid at this step of the belt, when the nearest one lies at
// least at `freeFrom` (the belt's least gap apart).
constexpr int32_t layStep = 5;
constexpr int32_t freeFrom = 9;
} // namespace mitemextractor_detail

MItemExtractor::MItemExtractor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<BeltComponent>();
    attach<DataCableComponent>();
    attach<BeltMotorComponent>();
    attach<AttributionComponent>();
}

MItemExtractor::~MItemExtractor() = default;

// Uses the first store when the choice is empty or not offered, without changing the choice
// itself. A source with no storage, no offered stores or no store of that name yields the empty
// stack.
ItemStack MItemExtractor::takeFrom(Machine& source, BeltComponent& belt) {
    const auto& stores = belt.getExtractionStores();
    auto* storage = source.tryGetComponent<ItemStorageComponent>();
    if (stores.empty() || !storage) return ItemStack();
    // Only a store the source offers: a pasted choice may name another.
    const std::string& chosen = extractionContext.storeName;
    const std::string& name = chosen.empty() || !belt.isExtractionStore(chosen) ? stores.front().storeName : chosen;
    ItemStore* store = storage->container.findStore(name);
    if (!store) return ItemStack();
    return store->tryExtractItem(filterState.getFilter(), extractionContext);
}

void MItemExtractor::update() {
    using namespace mitemextractor_detail;
    getComponent<BeltMotorComponent>().prefetchWalk();
    LocalWorld& world = getWorld();
    uint8_t meta = getOwnMeta().value_or(0);
    Side facing(meta & 3);
    const std::shared_ptr<Belt>& output = getComponent<BeltComponent>().getOutputBelt(facing);

    // The shared pointer is held for the whole step, so sourceBelt stays valid until the
    // extraction is done.
    std::shared_ptr<Machine> source = world.getMachineForPart(getPosition() + facing.opposite().out());
    BeltComponent* sourceBelt = source ? source->tryGetComponent<BeltComponent>() : nullptr;
    if (sourceBelt) {
        // The list is rebuilt only when the block id changes. A new source of the same kind keeps
        // both the list and the choice.
        if (source->getBlockId() != sourceBlockId) {
            sourceBlockId = source->getBlockId();
            sourceStores = sourceBelt->getExtractionStores();
            // A choice the new source also offers survives the change; otherwise its first store
            // takes over.
            if (!extractionContext.storeName.empty() && !sourceBelt->isExtractionStore(extractionContext.storeName))
                extractionContext.storeName.clear();
            if (extractionContext.storeName.empty() && !sourceStores.empty())
                extractionContext.storeName = sourceStores.front().storeName;
        }
    } else if (sourceBlockId != 0) {
        sourceStores.clear();
        sourceBlockId = 0;
    }

    // An item's place on the belt is pos + tick, so items move without being rewritten. An item
    // laid at step 5 lets the next one follow once the tick has grown by 4. The signed cast lets a
    // wrapped sum compare as a negative place.
    bool roomAtStart = !output || output->items.empty() ||
                       static_cast<int32_t>(output->items.front().pos + output->tick) >= freeFrom;
    if (switchedOn && output && roomAtStart && sourceBelt) {
        ElectricComponent& electric = getComponent<ElectricComponent>();
        electric.rechargeFrom(Side::Bottom, energyPerItem);
        // The energy is checked before the item leaves the source and drained only after one came
        // out. An empty source or a filter without a match thus costs nothing, and no item is
        // taken unpaid.
        if (electric.getEnergy() >= energyPerItem) {
            ItemStack item = takeFrom(*source, *sourceBelt);
            if (!item.isEmpty()) {
                electric.drainEnergy(energyPerItem);
                // Storing 5 - tick makes pos + tick equal 5 now. At tick 100 the subtraction wraps
                // below zero, and adding 100 gives 5 again. The new item goes to the front, where
                // the room check looks for the nearest one.
                output->items.push_front({static_cast<uint32_t>(layStep) - output->tick, item});
                ++output->version;
                getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey,
                                                                         "main:IndustrialRevolution", 8);
            }
        }
    }

    // The switch stops only the extraction; the belt is advanced in either case.
    bool moved = output && getComponent<BeltMotorComponent>().tryAdvance(output);
    // Built from the facing and the motion bit alone, so other meta bits are cleared.
    uint8_t shown = static_cast<uint8_t>(facing.asNumber() | (moved ? 4 : 0));
    if (shown != meta) setOwnMeta(shown, false);
}

void MItemExtractor::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, switchedOn, filterState, extractionContext);
}

void MItemExtractor::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, switchedOn, filterState, extractionContext);
}

void MItemExtractor::onDeserialized() {
    // The unsigned cast also catches a negative number, which becomes larger than every known
    // mode. The whole context is then reset, including the next slot and the store name.
    uint32_t mode = static_cast<uint32_t>(extractionContext.mode);
    if (mode <= static_cast<uint32_t>(ExtractionContext::Mode::Alternating)) return;
    Log::warn(formatString("MItemExtractor at $+: unknown extraction mode $+; starting from the first non-empty slot",
                           getPosition(), mode));
    extractionContext = ExtractionContext();
}

void MItemExtractor::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:itemExtractor";
    config.displayName = "Item Extractor";
    serializeState(config.componentConfigs[std::string()]);
}

void MItemExtractor::loadMainConfig(const MachineConfig& config, bool) {
    auto own = config.componentConfigs.find(std::string());
    if (own == config.componentConfigs.end()) {
        Log::warn(formatString("MItemExtractor at $+: a configuration without the extractor's settings is ignored",
                               getPosition()));
        return;
    }
    deserializeState(own->second.data(), own->second.size());
    // Pasted settings pass the same mode check as stored ones.
    onDeserialized();
}

bool MItemExtractor::canConnectElectricWire(Side side) {
    return side == Side::Bottom;
}

Side MItemExtractor::getDataInputSide() {
    return Side::Top;
}

void MItemExtractor::onDataInputVerb(const std::string& verb) {
    // Verbs must match exactly; an unknown one leaves the switch as it is.
    if (verb == "TurnOn") switchedOn = true;
    else if (verb == "TurnOff") switchedOn = false;
    else Log::warn(formatString("MItemExtractor::onDataInputVerb(): received an unknown verb '$+'", verb));
}
