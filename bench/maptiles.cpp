// The server program's memory under a player whose worn paper map asks for
// a new far 1024 x 1024 range (4,096 tiles) every half second for a minute,
// in a survival world and in a flat one: the server's resident memory before
// the player logs in, its largest while the ranges come, and 20 s after the
// player has logged out (goal: the largest under 1 GB, and the last near the
// first), with the tiles the client received and the server's CPU time.
// The last line: "ratios: survival_peak_mb=<x> survival_after_mb=<y>".
//
// Set KELMORVANE_BENCH_MAP_SECONDS to ask for a shorter (or longer) while.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "controllers/MinimapController.h"
#include "entities/Player.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"
#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"
#include "net/RemoteWorld.h"
#include "net/ServerWorld.h"
#include "net/UserDB.h"
#include "platform/Clock.h"
#include "support/HeldChunkWindow.h"
#include "support/ProcessFigures.h"
#include "support/ServerBench.h"
#include "support/ServerFolder.h"
#include "support/ServerProgram.h"
#include "support/WorkingFolder.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {

using benchutil::cpuSecondsOf;
using benchutil::HeldChunkWindow;
using benchutil::ServerProgram;
using benchutil::statusMegabytes;
using benchutil::WorkingFolder;

// kelmorvane-server with a world of the type and the user "mapper" ("pw"),
// who wears a paper map.
ServerProgram::Setup mapServer(const char* type, const std::vector<std::string>& arguments) {
    return {.folderPrefix = "kelmorvane-bench-maptiles-",
            .prepare =
                [type, &arguments] {
                    std::vector<uint8_t> record;
                    {
                        RemoteWorld scratch(RemoteWorld::ConnectionData{1, "mapper", {}},
                                            [](Protocol::MessageType, std::vector<uint8_t>) {});
                        Player mapper(scratch, "main:player", 1, "mapper");
                        mapper.setPosition({fixed(0.5), fixed(0.5), fixed(0)});
                        mapper.equipment().setStackInSlot(2, ItemStack(itemRegistry.getItemByName("main:paperMap"), 1));
                        mapper.serializeState(record);
                    }
                    benchutil::makeWorldStore(type,
                                              *worldTypeRegistry.getByID(type)->parseSettingsFromCmdArgs(
                                                  arguments.data(), static_cast<int>(arguments.size())),
                                              {{ServerWorld::recordName("mapper"), record}});
                    UserDB users("server/users.db");
                    users.create();
                    benchutil::approveNewAccounts();
                    if (!users.createUser("mapper", "pw", false).ok) std::fprintf(stderr, "no account for the player\n");
                },
            .settings = {{"horizontalViewDistance", 2}, {"verticalViewDistance", 2}},
            .readyLine = "Successfully opened server socket"};
}

struct Figures {
    double before = 0, peak = 0, after = 0, cpu = 0;
    size_t ranges = 0, tiles = 0;
    bool survived = true;
};

// One client steps its remote world as the in-game screen does and asks for
// a range 1024 blocks further east every half second.
Figures runIn(const char* type, const std::vector<std::string>& arguments, int seconds) {
    const ServerProgram server(mapServer(type, arguments));
    Figures figures;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    figures.before = statusMegabytes(server.pid(), "VmRSS:");
    const double cpuBefore = cpuSecondsOf(server.pid());
    {
        LoginOutcome outcome;
        {
            // The client remembers its session in the working folder.
            const WorkingFolder inFolder(server.folder());
            PasswordAuthenticator authenticator("mapper", "pw");
            outcome = connectToServer(server.address(), authenticator);
        }
        if (outcome.kind != LoginOutcome::Kind::Connected) {
            std::fprintf(stderr, "%s: no login: %s\n", type, outcome.text.c_str());
            figures.survived = false;
            return figures;
        }
        auto world = std::make_shared<RemoteWorld>(outcome.connection);
        world->setChunkWindow(std::make_unique<HeldChunkWindow>(*world));
        std::shared_ptr<Player> player = world->getOurPlayer();
        uint64_t nextStep = platform::steadyMillis();
        auto pump = [&] {
            world->fastUpdate();
            uint64_t now = platform::steadyMillis();
            for (int n = 0; now >= nextStep && n < 16; ++n, nextStep += 16) world->update();
            if (now >= nextStep) nextStep = now + 16;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        };
        // The worn map's gadget (equipment slot 2, channel 3) comes with the login.
        MinimapController* minimap = nullptr;
        const uint64_t attachBy = platform::steadyMillis() + 30000;
        while (!minimap && platform::steadyMillis() < attachBy) {
            pump();
            minimap = dynamic_cast<MinimapController*>(player->getControllerChannel(3)->getController());
        }
        if (!minimap) {
            std::fprintf(stderr, "%s: the map's gadget never came\n", type);
            figures.survived = false;
        } else {
            minimap->getRemoteMap().setTileUpdatedCallback(
                [&](RemoteMap::TilePosition, const RemoteMap::Tile&, cint<int>) { ++figures.tiles; });
            const uint64_t start = platform::steadyMillis(), end = start + uint64_t(seconds) * 1000;
            uint64_t nextRange = start, nextSample = start;
            while (platform::steadyMillis() < end && server.alive()) {
                const uint64_t now = platform::steadyMillis();
                if (now >= nextRange) {
                    const uint32_t x = uint32_t(100000 + 1024 * figures.ranges);
                    minimap->getRemoteMap().tileRangeOp(glm::uvec2(x, 0), glm::uvec2(x + 1024, 1024));
                    ++figures.ranges;
                    nextRange += 500;
                }
                if (now >= nextSample) {
                    figures.peak = std::max(figures.peak, statusMegabytes(server.pid(), "VmRSS:"));
                    nextSample += 250;
                }
                pump();
            }
        }
        figures.survived = figures.survived && server.alive();
        world->beginClosing();
        world->close();
        const uint64_t closeBy = platform::steadyMillis() + 30000;
        while (!world->isShutdownReady() && platform::steadyMillis() < closeBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        player.reset();
        world.reset();
    }
    for (int second = 0; second < 20 && server.alive(); ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        figures.peak = std::max(figures.peak, statusMegabytes(server.pid(), "VmRSS:"));
    }
    figures.after = statusMegabytes(server.pid(), "VmRSS:");
    figures.cpu = cpuSecondsOf(server.pid()) - cpuBefore;
    figures.survived = figures.survived && server.alive();
    return figures;
}

} // namespace

int main() {
    benchutil::startSession("kelmorvane-bench-maptiles.log");
    int seconds = 60;
    if (const char* chosen = std::getenv("KELMORVANE_BENCH_MAP_SECONDS")) seconds = std::clamp(std::atoi(chosen), 1, 600);
    std::printf("server memory (MB resident) under a paper map asking for a new far 1024 x 1024 range every 0.5 s "
                "for %d s\n",
                seconds);
    std::printf("%10s %10s %10s %12s %10s %8s %10s %s\n", "world", "before", "peak", "20 s after", "cpu s", "ranges",
                "tiles", "");
    Figures survival;
    const struct {
        const char* label;
        const char* type;
        std::vector<std::string> arguments;
    } worlds[] = {
        {"survival", "main:survival", {"7"}},
        {"flat", "main:flat", {"main:grass*1", "main:dirt*3", "main:stone"}},
    };
    for (const auto& w : worlds) {
        Figures f = runIn(w.type, w.arguments, seconds);
        std::printf("%10s %10.0f %10.0f %12.0f %10.1f %8zu %10zu %s\n", w.label, f.before, f.peak, f.after, f.cpu,
                    f.ranges, f.tiles, f.survived ? "" : "(the server ended)");
        std::fflush(stdout);
        if (std::string(w.label) == "survival") survival = f;
    }
    std::printf("ratios: survival_peak_mb=%.0f survival_after_mb=%.0f\n", survival.peak, survival.after);
    return 0;
}
