#include "machines/MMacerator.h"

MMacerator::MMacerator(LocalWorld& world, const Position& position) : MItemProcessor(world, position) {}

MMacerator::~MMacerator() = default;
