#pragma once
// Shows the data channels active at its input (below) in its meta, bit i
// for channel i.
#include "machines/IDataMachine.h"
#include "machines/Machine.h"

class MIndicatorLights : public Machine, public IDataMachine {
public:
    MIndicatorLights(LocalWorld& world, const Position& position);
    ~MIndicatorLights() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    Side getDataInputSide() override;
};
