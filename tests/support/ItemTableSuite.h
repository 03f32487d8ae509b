#pragma once
// A suite over the game's item table alone: the fluids, the blocks and every
// item kind registered once for the suite, without kinds other tests added.
#include <gtest/gtest.h>

#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "items/ItemRegistry.h"

namespace testutil {

class ItemTableSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fluidRegistry.registerAllFluids();
        blockRegistry.registerAllBlocks();
        itemRegistry.shutdown();
        itemRegistry.registerAllItems();
    }
    static void TearDownTestSuite() {
        itemRegistry.shutdown();
        blockRegistry.shutdown();
        fluidRegistry.shutdown();
    }
};

} // namespace testutil
