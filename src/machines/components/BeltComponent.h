#pragma once
// Links a machine to the belts leaving it and names the stores an item
// extractor may take from. Its state is empty both ways.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Side.h"
#include "machines/Machine.h"

class Belt;

class BeltComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;

    struct ExtractionStore {
        std::string storeName;
        std::string displayName;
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

    // The belt leaving the machine through the side, asked of the belt
    // manager until one is there, then kept; null while none leaves there.
    std::shared_ptr<Belt> getOutputBelt(Side side);

    void onRemoving() override;
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}

private:
    std::vector<ExtractionStore> extractionStores;
    std::array<std::shared_ptr<Belt>, 6> outputBelts;
};
