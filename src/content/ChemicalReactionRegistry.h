#pragma once
// The built-in chemical reactions.

class ChemicalReactionRegistry {
public:
    void init();
    void shutdown();
};

extern ChemicalReactionRegistry chemicalReactionRegistry;
