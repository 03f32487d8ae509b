#include "blocks/kinds/RuzuEffect.h"

// The chunk window takes no particles yet; the effect keeps its clock only.
void RuzuEffect::update(IChunkWindow&) {}
