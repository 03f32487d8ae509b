#pragma once
// A fresh folder for the dedicated server program: a flat world (grass on
// dirt on stone, the surface at z = 0) made by the developer tool, the user
// database made by "--init" with the administrator alice, open
// registrations, a reserved port of 127.0.0.1, and alice's record standing
// her at the world's middle with ten dirt blocks in her first slot.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocks/BlockRegistry.h"
#include "entities/Player.h"
#include "items/BlockItem.h"
#include "net/RemoteWorld.h"
#include "storage/AtomicDataStore.h"
#include "support/ServerProcess.h"
#include "support/TestUtil.h"

namespace testutil {

struct ServerFolder : ServerFolderBase {
    // The world file, relative to the folder.
    static constexpr const char* worldFile = "server/world.kelmorvane";

    ServerFolder() {
        std::filesystem::create_directories(path + "/server");
        ProcessResult made = runProgram("kelmorvane-devtool",
                                        {"mkworld", worldFile, "main:flat", "main:grass*1", "main:dirt*3", "main:stone"},
                                        path);
        EXPECT_EQ(made.exitCode, 0) << made.err;
        ProcessResult init = runProgramWithInput("kelmorvane-server", {"--init"}, path, "alice\nsecret\nsecret\n");
        EXPECT_EQ(init.exitCode, 0) << init.out;
        EXPECT_NE(init.out.find("The world already exists."), std::string::npos) << init.out;
        EXPECT_NE(init.out.find("User database created."), std::string::npos) << init.out;
        // Players see two chunks round: a short view loads fast under the sanitizers.
        writeSettings("horizontalViewDistance=2\nverticalViewDistance=2\n");
        AtomicDataStore store;
        EXPECT_TRUE(store.open(worldPath())) << store.getError();
        std::vector<uint8_t> record;
        {
            RemoteWorld scratch(RemoteWorld::ConnectionData{1, "alice", {}},
                                [](Protocol::MessageType, std::vector<uint8_t>) {});
            Player alice(scratch, "main:player", 1, "alice");
            alice.setPosition({fixed(0.5), fixed(0.5), fixed(0)});
            alice.inventory().setStackInSlot(0, BlockItem::makeStack(blockRegistry.getBlockByName("main:dirt"), 10));
            alice.serializeState(record);
        }
        EXPECT_TRUE(store.update({{"players/alice.dat", record}}, 0).empty());
    }
    std::string worldPath() const { return path + "/" + worldFile; }
};

} // namespace testutil
