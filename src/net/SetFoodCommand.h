#pragma once
// "setfood": fills the player's stomach with a number of one food.
#include "net/ChatCommand.h"

class SetFoodCommand : public ChatCommand {
public:
    SetFoodCommand();
};
