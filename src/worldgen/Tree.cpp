/*
 * Builds trees from a vertical trunk and a canopy, with measures and block names taken from one of
 * the shared shapes defined first. A tree draws two fractions from its node; the shape turns them
 * into a canopy size and a trunk height, then places the leaves and after them the trunk through
 * the sculptor. Only a flat canopy draws further values, for its fruits.
 */
#include "worldgen/Tree.h"

#include "core/MathUtil.h"

// A Tree keeps only a reference to its shape, so these objects have to outlive the trees that use
// them.
Tree::Sculpture Tree::oak("oak", 3, 13, "main:oakLog", 2, 4, "main:leaves", Sculpture::CanopyStyle::Round);
Tree::Sculpture Tree::birch("birch", 10, 25, "main:birchLog", 2, 4, "main:leaves", Sculpture::CanopyStyle::Round);
Tree::Sculpture Tree::rubber("rubber", 7, 17, "main:rubberLog", 2, 4, "main:leaves", Sculpture::CanopyStyle::Round);
// The air canopy places no leaves, but its size still counts towards the length of the trunk.
Tree::Sculpture Tree::cactus("cactus", 1, 5, "main:cactusLog", 0, 1, "main:air", Sculpture::CanopyStyle::Round);
Tree::Sculpture Tree::maple("maple", 6, 12, "main:mapleLog", 4, 6, "main:mapleLeaves", Sculpture::CanopyStyle::Round);
Tree::Sculpture Tree::apple("apple", 4, 9, "main:appleLog", 2, 5, "main:leaves", Sculpture::CanopyStyle::Flat, "main:appleFruit", 2,
                            5);

Tree::Sculpture::Sculpture(std::string name, int32_t minTrunkHeight, int32_t maxTrunkHeight, std::string trunkBlock,
                           int32_t minCanopySize, int32_t maxCanopySize, std::string canopyBlock,
                           CanopyStyle canopyStyle, std::string fruitBlock, int32_t minFruits, int32_t maxFruits)
    : name(std::move(name)), minTrunkHeight(minTrunkHeight), maxTrunkHeight(maxTrunkHeight),
      trunkBlock(std::move(trunkBlock)), minCanopySize(minCanopySize), maxCanopySize(maxCanopySize),
      canopyBlock(std::move(canopyBlock)), canopyStyle(canopyStyle), fruitBlock(std::move(fruitBlock)),
      minFruits(minFruits), maxFruits(maxFruits) {}

void Tree::build(ISculptor& sculptor, GeneratorNode node, const World::Position& position) const {
    // The canopy takes the high half of the node's own seed, the trunk the low half of draw 0, and
    // the fruits a child node. Moving any of them to other bits would reshape the trees of
    // existing seeds.
    float canopyFraction = unormFromBits(static_cast<uint32_t>(node.getSeed() >> 32));
    float trunkFraction = unormFromBits(static_cast<uint32_t>(node[0]));
    sculpture.build(sculptor, canopyFraction, trunkFraction, node(1), position);
}

void Tree::Sculpture::build(ISculptor& sculptor, float canopyFraction, float trunkFraction, GeneratorNode node,
                            const World::Position& position) const {
    // The casts cut off the decimals, so a maximum is reached only from fraction 1 up. An oak with
    // 0.5 for both gets size 2 + 1 = 3 and height 3 + 5 = 8.
    auto size = static_cast<int32_t>(static_cast<float>(minCanopySize) +
                                     static_cast<float>(maxCanopySize - minCanopySize) * canopyFraction);
    auto height = static_cast<int32_t>(static_cast<float>(minTrunkHeight) +
                                       static_cast<float>(maxTrunkHeight - minTrunkHeight) * trunkFraction);
    int32_t z = position.z;
    // The canopy is centred on the topmost log. With size 3 and height 8 the logs fill z to z +
    // 10, and a round canopy spans z + 7 to z + 13.
    int32_t top = z + height + size - 1;
    buildLeaves(sculptor, {position.x, position.y, top}, size, node);
    buildTrunk(sculptor, position, z, top);
}

void Tree::Sculpture::buildLeaves(ISculptor& sculptor, const World::Position& centre, int32_t size,
                                  GeneratorNode node) const {
    if (canopyStyle == CanopyStyle::Flat)
        buildFlatLeaves(sculptor, centre, size, node);
    else
        buildRoundLeaves(sculptor, centre, size);
}

void Tree::Sculpture::buildTrunk(ISculptor& sculptor, const World::Position& position, int32_t fromZ,
                                 int32_t toZ) const {
    for (int32_t k = fromZ; k <= toZ; ++k) sculptor.place({position.x, position.y, k}, trunkBlock, 1);
}

void Tree::Sculpture::buildRoundLeaves(ISculptor& sculptor, const World::Position& centre, int32_t r) const {
    if (canopyBlock == "main:air") return;
    for (int32_t dz = -r; dz <= r; ++dz)
        for (int32_t dy = -r; dy <= r; ++dy)
            for (int32_t dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy + dz * dz <= r * r)
                    sculptor.place({centre.x + dx, centre.y + dy, centre.z + dz}, canopyBlock, 0);
}

void Tree::Sculpture::buildFlatLeaves(ISculptor& sculptor, const World::Position& centre, int32_t r,
                                      GeneratorNode node) const {
    for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx) sculptor.place({centre.x + dx, centre.y + dy, centre.z}, canopyBlock, 0);
    // The upper layer is one block narrower on each side: r = 2 gives 5 × 5 leaves with 3 × 3 on
    // top.
    for (int32_t dy = -(r - 1); dy <= r - 1; ++dy)
        for (int32_t dx = -(r - 1); dx <= r - 1; ++dx)
            sculptor.place({centre.x + dx, centre.y + dy, centre.z + 1}, canopyBlock, 0);
    // Equal bounds mean no fruit, which also keeps the remainder below from dividing by zero.
    if (fruitBlock.empty() || maxFruits <= minFruits || r < 0) return;
    // maxFruits itself is never drawn: bounds 2 and 5 give 2 to 4. Draw 0 is spent on the count,
    // so the positions start at draw 1.
    uint64_t n = static_cast<uint64_t>(minFruits) + node[0] % static_cast<uint64_t>(maxFruits - minFruits);
    auto span = static_cast<uint32_t>(2 * r + 1);
    for (uint64_t l = 1; l <= n; ++l) {
        uint64_t v = node[l];
        uint32_t gx = static_cast<uint32_t>(v) % span, gy = static_cast<uint32_t>(v >> 32) % span;
        // The trunk occupies the middle column. A draw that hits it is skipped and not repeated,
        // and two draws may pick the same cell, so fewer than n fruits can appear.
        if (gx == static_cast<uint32_t>(r) && gy == static_cast<uint32_t>(r)) continue;
        sculptor.place({centre.x - r + static_cast<int32_t>(gx), centre.y - r + static_cast<int32_t>(gy), centre.z - 1},
                       fruitBlock, 0);
    }
}
