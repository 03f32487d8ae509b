#pragma once
// The built-in fluids.

class FluidRegistry {
public:
    void registerAllFluids();
    void shutdown();
};

extern FluidRegistry fluidRegistry;
