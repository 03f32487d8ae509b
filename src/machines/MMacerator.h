#pragma once
// Grinds ores and items into dust with energy.
#include "machines/MItemProcessor.h"

class MMacerator : public MItemProcessor {
public:
    MMacerator(LocalWorld& world, const Position& position);
    ~MMacerator() override;
};
