#include "blocks/BlockRegistry.h"

#include "core/Log.h"

BlockRegistry blockRegistry;

void BlockRegistry::registerAllBlocks() {}
void BlockRegistry::shutdown() {}
void BlockRegistry::loadBoxesOnServer() { Log::info("Loading block collision boxes..."); }
