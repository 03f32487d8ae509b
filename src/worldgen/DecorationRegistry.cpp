/*
 * Builds the ordered list from which DecorationGenerator picks by a column's random value.
 * registerAllDecorations files the decorations under fixed keys, and finish moves them into the
 * list with their reaches alongside. The map sorts by key, so the order of the registration calls
 * has no effect, but a changed key, density or set of entries can change what a column gets. Block
 * ids are looked up once and captured, which ties the registry to the world it was filled for.
 */
#include "worldgen/DecorationRegistry.h"

#include <cmath>

#include "World/World.h"
#include "core/Log.h"
#include "worldgen/Boulder.h"
#include "worldgen/OilReservoir.h"
#include "worldgen/PineTree.h"
#include "worldgen/SingleBlockDecoration.h"
#include "worldgen/Tree.h"

void DecorationRegistry::registerDecoration(uint64_t key, std::shared_ptr<Decoration> decoration) {
    // Without this check emplace would keep the first decoration and silently lose the second.
    if (!byKey.emplace(key, std::move(decoration)).second)
        crash(formatString("Attempting to register a decoration with duplicate key $+", key));
}

void DecorationRegistry::finish() {
    // The list is replaced, not extended: a second call with nothing newly filed would leave it
    // empty.
    list.clear();
    reaches.clear();
    for (auto& [key, decoration] : byKey) {
        reaches.push_back(decoration->getReach());
        list.push_back(std::move(decoration));
    }
    byKey.clear();
}

void DecorationRegistry::registerAllDecorations(World& world) {
    using Cell = TerrainGenerator::Cell;
    const int grass = world.getBlockId("main:grass");
    const int sand = world.getBlockId("main:sand");
    const int clay = world.getBlockId("main:clay");

    // The density functions outlive this call, so they capture the block ids by value.
    auto single = [this](uint64_t key, const char* block, auto density) {
        registerDecoration<SingleBlockDecoration>(
            key, [density](const Cell& c, GeneratorNode) { return density(c); }, block);
    };
    auto tree = [this](uint64_t key, const Tree::Sculpture& shape, auto density) {
        registerDecoration<Tree>(
            key, [density](const Cell& c, GeneratorNode) { return density(c); }, shape);
    };
    // The cell's values as doubles: f, h, T, v, b.
    struct Climate {
        double f, h, t, v, b;
        explicit Climate(const Cell& c)
            : f(c.fertility), h(c.humidity), t(c.temperature), v(c.vegetation), b(c.bumpiness) {}
    };
    // Humidity 0.4 gives a base of 1. Vegetation 0.6 on grass raises that to 10, while vegetation
    // 0.1 on a block other than grass, sand or clay lowers it to about 0.014.
    auto mushroom = [grass, sand, clay](double sparseBelow) {
        return [=](const Cell& c) {
            if (c.topBlock == sand || c.topBlock == clay) return 0.0;
            Climate k(c);
            double d = 2.5 * k.h;
            if (c.topBlock != grass) d /= 10;
            if (k.v < sparseBelow) d /= 7;
            if (k.v > 0.5) d *= 10;
            return d;
        };
    };

    single(0x0A464AD3E20D7185, "main:leaves", [=](const Cell& c) {
        Climate k(c);
        return c.topBlock == grass ? 8 * k.f * k.f : 0.0;
    });
    tree(0x111A54E3F37DC109, Tree::rubber, [=](const Cell& c) {
        Climate k(c);
        if (!(k.v >= 0.3 && c.topBlock == grass && c.topZ <= 16 && k.t >= 0.4 && k.f >= 0.11 && k.h <= 0.5))
            return 0.0;
        // The added 1 keeps the density above one per 256 columns wherever the conditions hold.
        return k.f * k.f + 1;
    });
    registerDecoration<Boulder>(0x1D64DA97CFADE46A);
    registerDecoration<OilReservoir>(0x2BEB05E6F1FA390E, sand);
    tree(0x3119F804C5EFA667, Tree::oak, [=](const Cell& c) {
        Climate k(c);
        if (!(k.v >= 0.2 && c.topBlock == grass && k.t >= 0.2 && k.t <= 0.5)) return 0.0;
        double d = 3 * k.f * k.h + 2;
        // Fertility 0.5 and humidity 0.4 give 2.6, but only 0.13 from level 25 up.
        return c.topZ >= 25 ? d / 20 : d;
    });
    tree(0x35D4C32F78B090C2, Tree::cactus, [=](const Cell& c) {
        Climate k(c);
        if (!(c.topBlock == sand && k.t >= 0.5)) return 0.0;
        return 2 * (1 - k.h) * k.t;
    });
    tree(0x48C5C273C97C1A8C, Tree::birch, [=](const Cell& c) {
        Climate k(c);
        if (!(k.v >= 0.2 && c.topBlock == grass && k.t >= 0.3 && k.t <= 0.6 && k.f >= 0.33 && k.h >= 0.33))
            return 0.0;
        double d = 8 * k.f * k.f * k.h * k.h * k.h + 1;
        return c.topZ >= 25 ? d / 10 : d;
    });
    single(0x4F7F57B58652E27E, "main:leadOreX", [=](const Cell& c) {
        if (c.topBlock == grass || c.topBlock == clay || c.topZ < 200) return 0.0;
        // Grows by a factor of e every 240 levels: at temperature 0.5 it is 0.1 at level 200 and
        // about 0.27 at level 440.
        return std::exp((c.topZ - 200) / 240.0) * 0.2 * Climate(c).t;
    });
    single(0x58741EBA8ACC27E4, "main:oysterMushroom", mushroom(0.15));
    single(0x5F5AE262C36B5F81, "main:tulip", [=](const Cell& c) {
        Climate k(c);
        if (!(c.topBlock == grass && k.t >= 0.2 && k.t <= 0.7)) return 0.0;
        // The fourth power favours fertile ground: fertility 0.5 gives about 1.56, and 0.2 only
        // 0.04.
        return 25 * k.f * k.f * k.f * k.f;
    });
    single(0x6A79D4F4EB51ED22, "main:pebble", [=](const Cell& c) { return c.topBlock == grass ? 0.3 : 0.0; });
    single(0x86BD0C736F253C10, "main:silverOreX", [=](const Cell& c) {
        if (c.topBlock == grass || c.topBlock == clay || c.topZ < 300) return 0.0;
        return std::exp((c.topZ - 300) / 300.0) * 0.1 * Climate(c).h;
    });
    single(0x97C25C7B3551AD3A, "main:mycenaMushroom", [=](const Cell& c) {
        Climate k(c);
        if (c.topBlock == sand || c.topBlock == clay || c.topZ > 16 || k.t < 0.6) return 0.0;
        return 2.5 * k.h * k.t;
    });
    tree(0x9B7F1D6C2E4A8350, Tree::apple, [=](const Cell& c) {
        Climate k(c);
        bool fits = k.v >= 0.2 && c.topBlock == grass && c.topZ <= 24 && k.t >= 0.25 && k.t <= 0.55 && k.f >= 0.45 &&
                    k.h >= 0.25 && k.h <= 0.75;
        // A flat 0.03 is about one tree in 8,500 fitting columns.
        return fits ? 0.03 : 0.0;
    });
    registerDecoration<PineTree>(0xD3E25993FF58149E, grass);
    tree(0xDA4AED4460207ACC, Tree::maple, [=](const Cell& c) {
        Climate k(c);
        if (!(k.v >= 0.5 && c.topBlock == grass && c.topZ <= 24 && k.h >= 0.4 && k.t <= 0.5)) return 0.0;
        return k.f + 0.7;
    });
    single(0xEF80CA6E15810CE9, "main:tallGrass", [=](const Cell& c) {
        Climate k(c);
        // Fertility 0.5 gives 25, about a tenth of the columns. The key is the second highest, so
        // in crowded cells this slice is among the first to be cut.
        return c.topBlock == grass ? 100 * k.f * k.f : 0.0;
    });
    single(0xF84681B5E3BB4238, "main:agaricMushroom", mushroom(0.2));
    // Has to come last, as getDecorations and getReaches are filled only here.
    finish();
}
