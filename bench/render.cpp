// The in-game frame of a survival world in the client's 1600 x 800 window on
// Mesa's software Vulkan driver: a single-player survival world at the
// default view distance (the visible box it sets, loaded, generated and
// linked into the voxel tree first), noon, the camera a little above the
// ground turning about its vertical axis by 1.5 degrees a frame. Each run
// presents 20 frames; five runs, medians with the spread (min-max).
// Figures per presented frame: CPU time of the frame drawer on the render
// thread (recording the six stages' commands), wall time (and the frames per
// second it gives) and CPU time of the whole process (lavapipe draws on other
// threads of the same process), and each stage's GPU time from the frame
// drawers' timestamps (mean over the run's samples). Each scene ends with the ratio that has a
// goal: the drawer's CPU time over the 16 ms step, at most 0.125. The second
// scene is the same view crowded: 1,000 dropped items (each a voxel model)
// in a ring round the player and 10,000 live particles in the pool.
// Runs on $DISPLAY when set, else on an Xvfb server of its own.
// For comparing changes: KELMORVANE_BENCH_QUICK=1 times scene 1 alone, three
// runs of 8 frames; KELMORVANE_BENCH_SETTINGS=key=value,... changes client
// settings from their defaults (as the settings file names them).
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "World/World.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/AssetManager.h"
#include "core/Async.h"
#include "core/KelmorvaneClient.h"
#include "core/KelmorvaneSession.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "items/BasicItem.h"
#include "items/ItemStack.h"
#include "net/SinglePlayerWorld.h"
#include "platform/Clock.h"
#include "platform/Sdl.h"
#include "render/BlockLoadingTasks.h"
#include "render/GraphicsContext.h"
#include "render/Material.h"
#include "render/vk/Device.h"
#include "render/vk/ShaderModule.h"
#include "render/vk/Swapchain.h"
#include "render/world/ChunkWindow.h"
#include "render/world/Cubemap.h"
#include "render/world/FrameDrawer.h"
#include "render/world/Model.h"
#include "render/world/ParticlesStage.h"
#include "render/world/PipelineStage.h"
#include "render/world/VoxelSpriteRenderer.h"
#include "render/world/StarCells.h"
#include "render/world/WorldGraphics.h"
#include "screens/WorldDisplay.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "support/WindowBench.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {

using namespace benchwindow;

int runs = 5;
int framesPerRun = 20;
constexpr float turnPerFrame = 0.0261799f; // 1.5 degrees
constexpr double loadLimitSeconds = 600;
constexpr double stepSeconds = 0.016;
constexpr int verticalViewDistance = 5;
constexpr int crowdEntities = 1000;
constexpr int crowdParticles = 10000;

// The in-game screen, drawing the world as it does, with the frame drawer's
// share of the render thread's CPU time counted; the layer over the world
// (HUD, chat) is left out.
class TimedWorldDisplay : public WorldDisplay {
public:
    using WorldDisplay::WorldDisplay;
    void draw(GraphicsContext& context) override {
        WorldGraphics* graphics = getGraphics();
        if (!graphics || !getFrameDrawer()) {
            WorldDisplay::draw(context); // builds the graphics objects once the palette and sky exist
            return;
        }
        const VkExtent2D extent = context.swapchain().getExtent();
        const uint32_t percent = static_cast<uint32_t>(std::clamp(settings.framebufferResolution, 1, 100));
        graphics->prepare(context, *this, {extent.width, extent.height}, percent);
        FrameDrawer* drawer = getFrameDrawer();
        const VkExtent2D render = graphics->getRenderExtent();
        if (drawer && render.width > 0 && render.height > 0) {
            const double before = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
            drawer->draw(context);
            drawerSeconds += clockSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
        } else {
            context.clearGui(0, 0, 0, 1);
        }
        context.beginGui();
        context.endGui();
    }
    double drawerSeconds = 0;
};

struct Sample {
    double drawer, wall, process; // seconds per presented frame
    std::vector<double> stages;   // GPU seconds per stage, in the drawers' stage order
};

// The GPU time samples of each stage that both frame drawers took since the last call.
class StageTimes {
public:
    void collect(WorldGraphics& graphics) {
        for (int slot = 0; slot < 2; ++slot) {
            FrameDrawer* drawer = graphics.getFrameDrawer(slot);
            if (!drawer) continue;
            const std::vector<PipelineStage*>& stages = drawer->getStages();
            names.resize(stages.size());
            sums.resize(stages.size());
            counts.resize(stages.size());
            for (size_t i = 0; i < stages.size(); ++i) {
                names[i] = stages[i]->getName();
                uint64_t& last = seen[slot][stages[i]];
                if (stages[i]->getSampleCount() == last) continue;
                last = stages[i]->getSampleCount();
                sums[i] += stages[i]->getLatestMs() * 1e-3;
                ++counts[i];
            }
        }
    }
    // The mean of each stage's samples since the last take (0 without any).
    std::vector<double> take() {
        std::vector<double> means(sums.size());
        for (size_t i = 0; i < sums.size(); ++i) means[i] = counts[i] ? sums[i] / counts[i] : 0.0;
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        return means;
    }
    std::vector<std::string> names;

private:
    std::map<const PipelineStage*, uint64_t> seen[2];
    std::vector<double> sums;
    std::vector<int> counts;
};

// A survival world file with a fixed seed, as the developer tool makes one.
bool makeSurvivalWorld(const std::string& path) {
    WorldType* type = worldTypeRegistry.getByID("main:survival");
    if (!type) return false;
    const std::string seed = "20261215";
    auto typeSettings = type->parseSettingsFromCmdArgs(&seed, 1);
    if (!typeSettings) return false;
    WorldIndex index = WorldIndex::create(false, WorldAvatar{0});
    index.setSettings("main:survival", *typeSettings);
    AtomicDataStore store;
    if (!store.create(path)) return false;
    std::vector<uint8_t> header;
    index.serialize(header);
    return store.update({{"windex.dat", header}}, 1).empty();
}

bool allBucketsEmpty(const ChunkWindow& window) {
    for (int b = 0; b < ChunkWindow::bucketCount; ++b)
        if (!window.getBucket(b).empty()) return false;
    return true;
}

void printResults(const char* scene, const std::vector<Sample>& samples, const std::vector<std::string>& stageNames,
                  const std::string& device,
                  size_t shownChunks, uint64_t treeNodes, double loadSeconds) {
    std::vector<double> drawer, wall, process, fps;
    for (const Sample& s : samples) {
        drawer.push_back(s.drawer);
        wall.push_back(s.wall);
        process.push_back(s.process);
        fps.push_back(1.0 / s.wall);
    }
    std::sort(fps.begin(), fps.end());
    std::printf("%s: in-game frame of a survival world, 1600 x 800 window, view distance %d x %d chunks (%zu chunks "
                "shown, %llu tree nodes, loaded in %.0f s), camera turning; %s; per presented frame, median of %d "
                "runs of %d frames (min-max)\n",
                scene, settings.horizontalViewDistance, settings.verticalViewDistance, shownChunks,
                static_cast<unsigned long long>(treeNodes), loadSeconds, device.c_str(), runs, framesPerRun);
    std::printf("%-36s %s\n", "frame drawer, CPU of render thread", summary(drawer).c_str());
    std::printf("%-36s %s, %.2f frames/s (%.2f-%.2f)\n", "frame, wall", summary(wall).c_str(), fps[fps.size() / 2],
                fps.front(), fps.back());
    std::printf("%-36s %s\n", "frame, CPU of process", summary(process).c_str());
    for (size_t i = 0; i < stageNames.size(); ++i) {
        std::vector<double> stage;
        for (const Sample& s : samples) stage.push_back(i < s.stages.size() ? s.stages[i] : 0.0);
        std::printf("%-36s %s\n", ("GPU stage " + stageNames[i]).c_str(), summary(stage).c_str());
    }
    std::sort(drawer.begin(), drawer.end());
    std::printf("ratios: frame_cpu=%.4f\n", drawer[drawer.size() / 2] / stepSeconds);
}

} // namespace

// Applies "key=value,key=value" to the settings: the error of the first one refused, or an empty text.
std::string applySettings(const std::string& list) {
    for (size_t at = 0; at < list.size();) {
        const size_t end = std::min(list.find(',', at), list.size());
        const std::string item = list.substr(at, end - at);
        const size_t equals = item.find('=');
        const std::string error = equals == std::string::npos ? "no '=' in '" + item + "'"
                                                              : settings.set(item.substr(0, equals), item.substr(equals + 1), false);
        if (!error.empty()) return error;
        at = end + 1;
    }
    return {};
}

int main() {
    const bool quick = std::getenv("KELMORVANE_BENCH_QUICK") != nullptr;
    if (quick) {
        runs = 3;
        framesPerRun = 8;
    }
    std::unique_ptr<XServer> server;
    if (!useSoftwareWindowSystem(server)) return 1;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "kelmorvane-bench-render";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder);
    // The log goes to a file only.
    Log::init((folder / "bench.log").string());
    std::cout.flush();
    int savedOut = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    auto fail = [&](const char* what) {
        dup2(savedOut, 1);
        std::cerr << what << "\n";
        return 1;
    };

    // The client's start-up, with the default settings.
    kelmorvane = std::make_unique<KelmorvaneClient>();
    initSession([](const char* step) { return std::strcmp(step, "Settings::init") == 0; });
    settings = Settings();
    settings.sessionType = "client";
    // The default horizontal view distance; vertically what lavapipe's voxel
    // tree can hold (its storage buffers end at 128 MiB, 4 Mi nodes).
    settings.verticalViewDistance = verticalViewDistance;
    if (const char* list = std::getenv("KELMORVANE_BENCH_SETTINGS")) {
        if (const std::string error = applySettings(list); !error.empty())
            return fail(("KELMORVANE_BENCH_SETTINGS: " + error).c_str());
    }
    if (!sdl::initVideo()) return fail("SDL's video did not start");
    const std::string path = (folder / "survival.kelmorvane").string();
    if (!makeSurvivalWorld(path)) return fail("The survival world could not be made");

    std::vector<Sample> samples;
    std::string device;
    size_t shownChunks = 0;
    uint64_t treeNodes = 0;
    double loadSeconds = 0;
    {
        GraphicsContext context;
        device = context.getDevice()->getProperties().deviceName;
        // What the loading screen does for the world: block sprites, the palette and the sky.
        blockRegistry.loadBoxesOnServer();
        std::atomic<uint32_t> progress{0};
        BlockLoadingTasks::loadVoxelPalette(blockRegistry.getAtlas(), progress);
        Cubemap::starNoise.generate({256, 256}, *Vk::ShaderModule::comp_starNoise, progress, StarCells::build());
        Cubemap::sunmap.generate({256, 256}, *Vk::ShaderModule::comp_starNoise, progress,
                                 std::vector<uint32_t>(StarCells::build().size(), 0));
        for (int frame = 0; frame < 1000 && progress.load() < 3; ++frame) context.drawFrame();

        auto world = std::make_shared<SinglePlayerWorld>(path);
        std::shared_ptr<Player> player = world->getThePlayer();
        if (!player) return fail("The survival world did not open");
        player->setHudVisible(false);
        Display::navPush<TimedWorldDisplay>(world, player);
        auto* screen = static_cast<TimedWorldDisplay*>(Display::navStack.back().get());
        ChunkWindow& window = *screen->getChunkWindow();

        // The visible box loaded, generated and linked into the tree.
        const double loadStart = clockSeconds(CLOCK_MONOTONIC);
        for (int step = 0; clockSeconds(CLOCK_MONOTONIC) - loadStart < loadLimitSeconds; ++step) {
            screen->fastUpdate();
            screen->update();
            // A slow frame is followed by at most 16 updates, as in the game.
            if (step % 16 == 0) context.drawFrame();
            if (!allBucketsEmpty(window)) continue;
            awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
            screen->fastUpdate();
            screen->update();
            if (allBucketsEmpty(window)) break;
        }
        loadSeconds = clockSeconds(CLOCK_MONOTONIC) - loadStart;
        const auto box = window.getVisibleBox();
        shownChunks = size_t(int(box.maxX - box.minX) / 16) * size_t(int(box.maxY - box.minY) / 16) *
                      size_t(int(box.maxZ - box.minZ) / 16);
        treeNodes = window.getTree().getNodesInUse();

        // Noon, the eye two blocks above the ground at the player's column.
        world->setTimeOfDay(21600);
        const auto at = player->getPosition();
        const int x = static_cast<int>(std::floor(static_cast<double>(at.x)));
        const int y = static_cast<int>(std::floor(static_cast<double>(at.y)));
        int ground = static_cast<int>(box.minZ);
        for (int z = static_cast<int>(box.maxZ) - 1; z >= static_cast<int>(box.minZ); --z) {
            Block* block = world->getBlockAt({x, y, z});
            if (block && block->getName() != "main:air") {
                ground = z;
                break;
            }
        }
        player->setPosition({fixed(double(x) + 0.5), fixed(double(y) + 0.5), fixed(double(ground + 2))});
        player->setPitch(0.2f);

        StageTimes stageTimes;
        auto present = [&](int frames) {
            for (int frame = 0; frame < frames; ++frame) {
                player->setYaw(player->getYaw() + turnPerFrame);
                presentFrames(context, 1, [&] {
                    if (WorldGraphics* graphics = screen->getGraphics()) stageTimes.collect(*graphics);
                });
            }
        };
        auto timeRuns = [&](std::vector<Sample>& into) {
            present(4); // both frame slots drawn before timing starts
            stageTimes.take();
            for (int run = 0; run < runs; ++run) {
                const double drawer = screen->drawerSeconds, wall = clockSeconds(CLOCK_MONOTONIC),
                             process = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
                present(framesPerRun);
                into.push_back({(screen->drawerSeconds - drawer) / framesPerRun,
                                (clockSeconds(CLOCK_MONOTONIC) - wall) / framesPerRun,
                                (clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) / framesPerRun,
                                stageTimes.take()});
            }
        };
        timeRuns(samples);

        std::vector<Sample> crowdSamples;
        if (!quick) {
            // The crowd: dropped items of one kind whose icon is an 8 x 8 picture
            // (one slab model shared by all), on rings 3 to 12 blocks round the
            // eye, and particles living through the timing round the player.
            static Material icon("benchItemIcon");
            std::vector<uint8_t> pixels;
            for (int i = 0; i < 64; ++i)
                pixels.insert(pixels.end(), {uint8_t(40 + 3 * i), uint8_t(200 - 2 * i), 90, 255});
            icon.setPixels(8, 8, pixels);
            static BasicItem kind("bench:item", "Bench item", "benchItemIcon");
            const auto eye = player->getEyePos();
            const double ex = static_cast<double>(eye.x), ey = static_cast<double>(eye.y), ez = static_cast<double>(eye.z);
            for (int i = 0; i < crowdEntities; ++i) {
                const double angle = i * 0.0628318, radius = 3.0 + (i % 10);
                const fixed3 at(fixed(ex + std::cos(angle) * radius), fixed(ey + std::sin(angle) * radius),
                                fixed(ez - 1.0 + (i % 7) * 0.3));
                world->spawn<ItemEntity>(at, fixed3(fixed(0.0)), ItemStack(&kind, 1));
            }
            const uint64_t now = platform::steadyMillis();
            for (int i = 0; i < crowdParticles; ++i) {
                IParticleEmitter::Particle p;
                const float angle = float(i) * 0.00062831f, radius = 2.0f + float(i % 20);
                p.position = {std::cos(angle) * radius, std::sin(angle) * radius, float(i % 13) * 0.5f};
                p.velocity = {0.0f, 0.0f, 0.001f};
                p.startSize = glm::vec3(0.0625f);
                p.endSize = glm::vec3(0.03f);
                p.startColor = {1.0f, 0.4f, 0.1f, 1.0f};
                p.endColor = {1.0f, 0.0f, 0.0f, 1.0f};
                p.startTime = now;
                p.endTime = now + 3600000;
                window.emitParticle(p);
            }
            timeRuns(crowdSamples);
        }

        // The figures first, whatever the teardown does.
        std::cout.flush();
        dup2(savedOut, 1);
        printResults("Scene 1", samples, stageTimes.names, device, shownChunks, treeNodes, loadSeconds);
        if (!quick) {
            std::printf("\n");
            printResults("Scene 2, crowded (1000 dropped items, 10000 particles)", crowdSamples, stageTimes.names, device,
                         shownChunks, treeNodes, loadSeconds);
        }
        std::fflush(stdout);
        dup2(null, 1);
        context.getDevice()->waitIdle();
        window.purge();
        Display::navStack.clear();
        world->beginClosing();
        world->close();
        for (int i = 0; i < 1000 && !world->isShutdownReady(); ++i) awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        player.reset(); // the player's view lets go of its chunks in the world
        world.reset();
    }
    GraphicsContext::releaseStatics();
    sdl::quit();
    std::filesystem::remove_all(folder, error);

    std::cout.flush();
    dup2(savedOut, 1);
    close(savedOut);
    close(null);
    return 0;
}
