// One world step of 1,000 physics entities on a flat world, on one core:
// dropped items falling, landing and sliding to rest, and players walking
// and jumping on the floor. The world keeps its chunks (stone below z = 0,
// air above) in its own grid, held by a view as a player's would be, so
// every block lookup takes the world's own path. Each figure is the median
// of 7 runs of 100 steps with the fastest and slowest run, wall and CPU time
// per step. Goal: at most 1 ms per step for 1,000 entities (6% of the 16 ms
// step).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "World/WorldView.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "items/BasicItem.h"
#include "items/ItemRegistry.h"
#include "support/QuickRun.h"

namespace {

const int runs = benchutil::runsOf(7);
constexpr int stepsPerRun = 100;
constexpr int entityCount = 1000;

class Stone : public Block {
public:
    explicit Stone(std::string name) : Block(std::move(name), "Stone", 1.5f) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
};

// Stone below z = 0 and air above, 256 blocks across: its chunks fill as
// they are asked for, on the world thread, and a view holds all of them.
class FlatWorld : public LocalWorld {
public:
    FlatWorld() : view(*this) {
        onBlockTableLoaded({"main:air", "bench:stone"});
        view.setRetainBox(Box(-128, -128, -32, 128, 128, 32), [](Chunk&) {}, [](Chunk&) {});
    }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
        if (chunk->getPosition().z < 0) chunk->prefill(1, 0);
        chunk->markLoadingComplete();
    }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override { node->markLoaded(); }

    template <typename T>
    void add(std::shared_ptr<T> entity) {
        entities[entity->getId()] = entity;
        order.push_back(entity);
    }
    void step() {
        for (const auto& entity : order) entity->update();
    }

    std::vector<std::shared_ptr<Entity>> order;

private:
    WorldView view;
};

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Figure {
    double wall, wallMin, wallMax, cpu;
};

// A fresh world per run, so that every run times the same fall and landing.
Figure measure(const std::function<std::unique_ptr<FlatWorld>()>& make) {
    std::vector<double> walls, cpus;
    for (int r = 0; r <= runs; ++r) {
        std::unique_ptr<FlatWorld> world = make();
        double cpu0 = cpuSeconds();
        auto wall0 = std::chrono::steady_clock::now();
        for (int s = 0; s < stepsPerRun; ++s) world->step();
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        if (r == 0) continue; // warm-up
        walls.push_back(wall / stepsPerRun);
        cpus.push_back((cpuSeconds() - cpu0) / stepsPerRun);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], walls.front(), walls.back(), cpus[cpus.size() / 2]};
}

void print(const char* what, const Figure& f) {
    std::printf("%-46s %8.3f ms (%7.3f .. %7.3f)  cpu %8.3f ms\n", what, f.wall * 1e3, f.wallMin * 1e3,
                f.wallMax * 1e3, f.cpu * 1e3);
}

std::unique_ptr<FlatWorld> droppedItems() {
    auto world = std::make_unique<FlatWorld>();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> across(-100, 100), height(0.5, 6), speed(-0.2, 0.2);
    for (int i = 0; i < entityCount; ++i) {
        fixed3 at(fixed(across(random)), fixed(across(random)), fixed(height(random)));
        fixed3 velocity(fixed(speed(random)), fixed(speed(random)), fixed(speed(random)));
        // A stack of one: an empty one leaves the world in its first step.
        ItemStack pebble("bench:pebble", 1);
        world->add(std::make_shared<ItemEntity>(*world, world->allocEntityId(), at, velocity, pebble));
    }
    return world;
}

std::unique_ptr<FlatWorld> walkingPlayers() {
    auto world = std::make_unique<FlatWorld>();
    std::mt19937 random(8);
    std::uniform_real_distribution<double> across(-30, 30);
    std::uniform_real_distribution<float> turn(0, 6.28f);
    for (int i = 0; i < entityCount; ++i) {
        auto player = std::make_shared<Player>(*world, "main:player", world->allocEntityId(), "p");
        player->setPosition(fixed3(fixed(across(random)), fixed(across(random)), fixed(0)));
        player->setYaw(turn(random));
        Player::ControlFlags flags;
        flags += Player::ControlFlag::Forward;
        if (i % 4 == 0) flags += Player::ControlFlag::Jump;
        if (i % 3 == 0) flags += Player::ControlFlag::Sprint;
        player->setControlFlags(flags);
        world->add(player);
    }
    return world;
}

} // namespace

int main() {
    blockRegistry.registerAllBlocks();
    blockRegistry.registerBlock<Stone>("bench:stone");
    itemRegistry.registerItem<BasicItem>("bench:pebble", "Pebble", "pebble");
    std::printf("One world step of %d entities on a flat world, %d runs of %d steps:\n", entityCount, runs,
                stepsPerRun);
    Figure items = measure(droppedItems);
    print("dropped items (falling, landing, sliding)", items);
    Figure players = measure(walkingPlayers);
    print("players (walking, jumping, sprinting)", players);
    std::printf("goal: at most 1 ms per step -> items %s, players %s\n", items.wall <= 1e-3 ? "met" : "missed",
                players.wall <= 1e-3 ? "met" : "missed");
    blockRegistry.shutdown();
    return 0;
}
