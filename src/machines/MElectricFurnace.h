#pragma once
// Smelts items with energy.
#include "machines/MItemProcessor.h"

class MElectricFurnace : public MItemProcessor {
public:
    MElectricFurnace(LocalWorld& world, const Position& position);
    ~MElectricFurnace() override;
};
