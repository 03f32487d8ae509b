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

    // The stores an extractor may take items out of, in declared order.
    void addExtractionStore(std::string storeName, std::string displayName) {
        extractionStores.push_back({std::move(storeName), std::move(displayName)});
    }
    const std::vector<ExtractionStore>& getExtractionStores() const { return extractionStores; }

    void onRemoving() override;
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}

private:
    std::vector<ExtractionStore> extractionStores;
};
