#pragma once
// A player: the entity a person controls, locally or through a server.
#include <string>
#include <vector>

class Player {
public:
    virtual ~Player() = default;

    // Client: the lines the player sent from the chat box, oldest first.
    std::vector<std::string> chatHistory;
};
