#pragma once
// The table that turns game events into achievements.

class PlayerTriggerRegistry {
public:
    void registerAllTriggers();
};

extern PlayerTriggerRegistry playerTriggerRegistry;
