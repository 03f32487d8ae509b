#pragma once
// An information icon describing a chemical reaction: its lowest temperature
// in the preferred scale and the fluid it needs; rebuilt when the scale
// setting changes.
#include "gui/CompoundWidget.h"

class ChemicalReaction;

class ChemicalReactionInfoIcon : public CompoundWidget {
public:
    explicit ChemicalReactionInfoIcon(const ChemicalReaction* reaction);
};
