#include "machines/MElectricFurnace.h"

MElectricFurnace::MElectricFurnace(LocalWorld& world, const Position& position) : MItemProcessor(world, position) {}

MElectricFurnace::~MElectricFurnace() = default;
