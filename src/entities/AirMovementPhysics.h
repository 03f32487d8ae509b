#pragma once
// The physics of open air.
#include "entities/MovementPhysics.h"

class AirMovementPhysics : public MovementPhysics {
public:
    static AirMovementPhysics instance;
};
