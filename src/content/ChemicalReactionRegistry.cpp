#include "content/ChemicalReactionRegistry.h"

ChemicalReactionRegistry chemicalReactionRegistry;

void ChemicalReactionRegistry::init() {}
void ChemicalReactionRegistry::shutdown() {}
