// Building the block atlas: 2,000 generated block sprites (1,000 distinct
// looks, each added twice, in shuffled order) packed into a fresh atlas.
// Prints wall and CPU time per build as the median of 7 runs with their
// spread, and the node and palette counts of the result.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "support/QuickRun.h"

namespace {

constexpr int distinctSprites = 1000;

RGBABytes shade(RGBABytes base, int step) {
    auto channel = [&](uint8_t c) { return static_cast<uint8_t>(std::clamp(c + step * 9, 0, 255)); };
    return RGBABytes{channel(base.r), channel(base.g), channel(base.b), base.a};
}

// Looks like a catalogue's: noisy full cubes, slabs, pillars with glowing
// cores, and animated blocks, each in its own base colour.
BlockSprite makeSprite(int index, std::mt19937& random) {
    BlockSprite sprite;
    int kind = index % 4;
    RGBABytes base{uint8_t(random() % 200 + 30), uint8_t(random() % 200 + 30), uint8_t(random() % 200 + 30), 255};
    int frames = kind == 3 ? 4 : 1;
    for (int f = 0; f < frames; ++f) {
        BlockSprite::Frame& frame = sprite.addFrame();
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    bool solid = kind == 1 ? z < 4 : kind == 2 ? (x >= 2 && x < 6 && y >= 2 && y < 6) : true;
                    if (!solid) continue;
                    int step = static_cast<int>(random() % 5) - 2;
                    if (kind == 3 && (x + y + z + f) % 4 == 0) step += 3;
                    frame.colorMap.at(x, y, z) = shade(base, step);
                    frame.biasMap.at(x, y, z) = RGBABytes{20, 20, 40, 0};
                    if (kind == 2 && x >= 3 && x < 5 && y >= 3 && y < 5)
                        frame.lightSpecularMap.at(x, y, z) = RGBABytes{255, 200, 120, 64};
                }
    }
    return sprite;
}

std::vector<BlockSprite> makeSprites() {
    std::mt19937 random(12345);
    std::vector<BlockSprite> distinct;
    for (int i = 0; i < distinctSprites; ++i) distinct.push_back(makeSprite(i, random));
    std::vector<BlockSprite> all = distinct;
    all.insert(all.end(), distinct.begin(), distinct.end());
    std::shuffle(all.begin(), all.end(), random);
    return all;
}

void BM_AtlasBuild(benchmark::State& state) {
    static const std::vector<BlockSprite> sprites = makeSprites();
    size_t nodes = 0, palette = 0;
    for (auto _ : state) {
        BlockAtlas atlas;
        for (const BlockSprite& sprite : sprites) benchmark::DoNotOptimize(atlas.addSprite(sprite));
        nodes = atlas.getNodes().size();
        palette = atlas.getPalette().size();
    }
    state.counters["sprites"] = static_cast<double>(sprites.size());
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["palette"] = static_cast<double>(palette);
}

} // namespace

int main(int argc, char** argv) {
    // A quick run builds the atlas once.
    const bool quick = benchutil::quickRun();
    benchmark::RegisterBenchmark("BM_AtlasBuild", BM_AtlasBuild)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(quick ? 1 : 3)
        ->Repetitions(quick ? 1 : 7)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
