#pragma once
// A world file of air made by the developer tool, its header's cheats flag
// set when asked.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "support/TestUtil.h"
#include "support/ToolWorld.h"

namespace testutil {

// A flat world of two air layers over air in the folder; its path.
inline std::string makeAirWorld(const TempDir& dir, const std::string& name, bool cheats) {
    EXPECT_EQ(toolWorld(dir.path(), name, {"main:flat", "main:air*2", "main:air"}), 0);
    const std::string path = dir.file(name);
    if (cheats) {
        AtomicDataStore store;
        EXPECT_TRUE(store.open(path));
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(store.read("windex.dat", bytes));
        WorldIndex index;
        std::string error;
        EXPECT_NE(index.deserialize(bytes.data(), bytes.size(), error, false), 0u) << error;
        index.enableCheats();
        std::vector<uint8_t> header;
        index.serialize(header);
        EXPECT_TRUE(store.update({{"windex.dat", header}}, 1).empty());
    }
    return path;
}

} // namespace testutil
