#pragma once
// A player: the entity a person controls, locally or through a server.

class Player {
public:
    virtual ~Player() = default;
};
