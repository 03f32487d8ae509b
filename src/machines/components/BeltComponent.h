#pragma once
// Links a machine to the belts leaving it and names the stores an item
// extractor may take from. Its state is empty both ways. The machine must be
// an IBeltMachine.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Side.h"
#include "items/ItemStack.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class Belt;
class IBeltMachine;
class ItemFilter;
struct ExtractionContext;

class BeltComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;

    // A store an extractor may empty, and the text the player sees for it.
    // Encoding: storeName and 00, displayName and 00.
    struct ExtractionStore {
        std::string storeName;
        std::string displayName;
        bool operator==(const ExtractionStore&) const = default;
        SERIAL_FIELDS(storeName, displayName)
    };

    explicit BeltComponent(Machine& machine);
    ~BeltComponent() override;

    // Declares a store an extractor may take items out of (in order).
    BeltComponent& withExtractionStore(std::string storeName, std::string displayName) {
        extractionStores.push_back({std::move(storeName), std::move(displayName)});
        return *this;
    }
    bool isExtractionStore(const std::string& name) const;
    const std::vector<ExtractionStore>& getExtractionStores() const { return extractionStores; }
    // One item out of the context's store (the first extraction store when
    // it names none) as that store's extraction picks it; the empty stack
    // when the machine offers no store or does not hold the named one.
    ItemStack tryExtractItem(Side side, const ItemFilter& filter, ExtractionContext& context);
    IBeltMachine& getBeltMachine() const { return beltMachine; }

    // The belt leaving the machine through the side, asked of the belt
    // manager until one is there, then kept; null while none leaves there.
    // The reference lasts as long as the component.
    const std::shared_ptr<Belt>& getOutputBelt(Side side);

    void onRemoving() override;
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}

private:
    IBeltMachine& beltMachine;
    std::vector<ExtractionStore> extractionStores;
    std::array<std::shared_ptr<Belt>, 6> outputBelts;
};
