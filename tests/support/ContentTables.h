#pragma once
// The game's content tables for a test's life: fluids, every item kind, the
// fuel and smelting rules (the blocks must be registered already, for the
// block items); emptied again at the end.
#include "content/FluidRegistry.h"
#include "content/FuelRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "items/ItemRegistry.h"

namespace testutil {

struct ScopedContentTables {
    ScopedContentTables() {
        fluidRegistry.registerAllFluids();
        itemRegistry.shutdown();
        itemRegistry.registerAllItems();
        fuelRuleRegistry.registerAllRules();
        smeltingRuleRegistry.registerAllRules();
    }
    ~ScopedContentTables() {
        smeltingRuleRegistry.shutdown();
        fuelRuleRegistry.shutdown();
        itemRegistry.shutdown();
        fluidRegistry.shutdown();
    }
    ScopedContentTables(const ScopedContentTables&) = delete;
    ScopedContentTables& operator=(const ScopedContentTables&) = delete;
};

} // namespace testutil
