#pragma once
// Takes items out of the machine behind it onto a belt.
#include "items/ItemFilterState.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "panels/ExtractionContext.h"

class MItemExtractor : public Machine, public IElectricMachine, public IBeltMachine, public IDataMachine {
public:
    MItemExtractor(LocalWorld& world, const Position& position);
    ~MItemExtractor() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;

    // Read and edited by the extractor panel: which items may be taken, and
    // how the slot is picked, and from which of the source's stores.
    ItemFilterState filterState;
    ExtractionContext extractionContext;

private:
    bool switchedOn = false;
};
