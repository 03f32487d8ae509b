#pragma once
// A player: the entity a person controls, locally or through a server.
#include "items/IWorldActor.h"
#include "items/ItemStack.h"

#include <string>
#include <vector>

class Player : public IWorldActor {
public:
    virtual ~Player() = default;

    // The stack in the selected hot-bar slot (possibly empty).
    ItemStack& selectedStack() { return selected; }

    Side getSideFacing2D() const override;
    bool isUsingItemDirectly() const override;
    void achieve(const std::string& milestoneId, int achievementBit) override;

    // Client: the lines the player sent from the chat box, oldest first.
    std::vector<std::string> chatHistory;

private:
    ItemStack selected;
};
