#pragma once
// How a physics entity moves inside a block's space (open air, a fluid).

class MovementPhysics {
public:
    virtual ~MovementPhysics() = default;
};
