#include "content/FluidRegistry.h"

FluidRegistry fluidRegistry;

void FluidRegistry::registerAllFluids() {}
void FluidRegistry::shutdown() {}
