#pragma once
// The built-in fluids.
#include <cstddef>

class FluidRegistry {
public:
    void registerAllFluids();
    void shutdown();
    // The number of registered fluids; none are registered yet.
    size_t getFluidCount() const { return 0; }
};

extern FluidRegistry fluidRegistry;
