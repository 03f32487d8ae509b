#pragma once
// The built-in chemical reactions, in table order (the reactor tries them
// in this order each step). Filled once at start-up, read only afterwards.
#include <string>
#include <vector>

#include "content/ChemicalReaction.h"

class ChemicalReactionRegistry {
public:
    void init();
    void shutdown();

    const std::vector<ChemicalReaction>& list() const { return reactions; }
    // The reactions whose matchesQuery takes the text, in table order.
    std::vector<const ChemicalReaction*> query(const std::string& text) const;

private:
    std::vector<ChemicalReaction> reactions;
};

extern ChemicalReactionRegistry chemicalReactionRegistry;
