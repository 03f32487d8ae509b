// The voxel models of the player, the digging cracks and the mining rig,
// "sprites/<name>.vsp". Voxels are 1/8 of a block; z points up.
//
// The file is written here with its own few lines (header "VSP\0", three
// 32-bit sizes, then RGBA voxels with x fastest, then y, then z) so that the
// generator does not need the engine library.
#include <array>

#include "AssetGen.h"
#include "AssetTree.h"
#include "Canvas.h"
#include "Palette.h"
#include "Rng.h"

namespace {

class Voxels {
public:
    Voxels(int x, int y, int z) : sx(x), sy(y), sz(z), v(static_cast<size_t>(x) * y * z) {}

    void set(int x, int y, int z, Rgba c) {
        if (x >= 0 && y >= 0 && z >= 0 && x < sx && y < sy && z < sz) v[x + sx * (y + sy * z)] = c;
    }
    void box(int x0, int y0, int z0, int x1, int y1, int z1, Rgba c) {
        for (int z = z0; z < z1; ++z)
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) set(x, y, z, c);
    }
    std::vector<uint8_t> vsp() const {
        std::vector<uint8_t> out = {'V', 'S', 'P', 0};
        for (int s : {sx, sy, sz})
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(s) >> (8 * i)));
        for (const Rgba& c : v) out.insert(out.end(), {c.r, c.g, c.b, c.a});
        return out;
    }

private:
    int sx, sy, sz;
    std::vector<Rgba> v;
};

Voxels player() {
    // 8 wide (x), 4 deep (y, the face at y = 3: the drawing turns +y onto
    // the look direction), 15 high.
    Voxels p(8, 4, 15);
    p.box(2, 1, 0, 4, 3, 5, pal::darkBlue);     // legs
    p.box(4, 1, 0, 6, 3, 5, pal::darkBlue);
    p.box(2, 1, 0, 4, 3, 1, pal::darkBrown);    // boots
    p.box(4, 1, 0, 6, 3, 1, pal::darkBrown);
    p.box(1, 0, 5, 7, 4, 10, pal::teal);        // body
    p.box(0, 1, 5, 1, 3, 10, pal::skin);        // arms
    p.box(7, 1, 5, 8, 3, 10, pal::skin);
    p.box(0, 1, 8, 1, 3, 10, pal::teal);
    p.box(7, 1, 8, 8, 3, 10, pal::teal);
    p.box(2, 0, 10, 6, 4, 14, pal::skin);       // head
    p.box(2, 0, 14, 6, 4, 15, pal::brown);      // hair
    p.box(2, 0, 11, 6, 1, 14, pal::brown);
    p.set(3, 3, 12, pal::ink);                  // eyes
    p.set(4, 3, 12, pal::ink);
    return p;
}

// Cracks: a shell just covering a block, more of it cracked at each stage.
Voxels cracks(int stage) {
    Voxels c(8, 8, 8);
    Rng rng(std::string("cracks"));
    const Rgba dark = Rgba(20, 18, 24, 200);
    // The same seed for every stage, so each stage adds to the previous one.
    for (int i = 0; i < 14 * 7; ++i) {
        int face = rng.below(6), u = rng.below(8), w = rng.below(8);
        if (i >= stage * 14) continue;
        switch (face) {
            case 0: c.set(0, u, w, dark); break;
            case 1: c.set(7, u, w, dark); break;
            case 2: c.set(u, 0, w, dark); break;
            case 3: c.set(u, 7, w, dark); break;
            case 4: c.set(u, w, 0, dark); break;
            default: c.set(u, w, 7, dark); break;
        }
    }
    return c;
}

} // namespace

void generateSprites(AssetTree& tree) {
    tree.writeBytes("sprites/player.vsp", player().vsp());
    for (int stage = 1; stage <= 7; ++stage)
        tree.writeBytes("sprites/cracks" + std::to_string(stage) + ".vsp", cracks(stage).vsp());

    // Mining rig: axles along x and y at the rig's top, the drill head's joint,
    // the pipe down to it and the laser below the head.
    Voxels axelX(8, 8, 8), axelY(8, 8, 8), joint(8, 8, 8), pipe(8, 8, 8), laser(8, 8, 8);
    axelX.box(0, 3, 3, 8, 5, 5, pal::steel);
    for (int x = 0; x < 8; x += 2) axelX.box(x, 3, 5, x + 1, 5, 6, pal::yellow);
    axelY.box(3, 0, 3, 5, 8, 5, pal::steel);
    for (int y = 0; y < 8; y += 2) axelY.box(3, y, 5, 5, y + 1, 6, pal::yellow);
    joint.box(2, 2, 2, 6, 6, 6, pal::lead);
    joint.box(3, 3, 6, 5, 5, 8, pal::steel);
    joint.box(0, 3, 3, 8, 5, 5, pal::steel);
    joint.box(3, 0, 3, 5, 8, 5, pal::steel);
    pipe.box(3, 3, 0, 5, 5, 8, pal::grey);
    pipe.box(2, 2, 0, 6, 6, 1, pal::shadow);
    laser.box(3, 3, 0, 5, 5, 8, Rgba(255, 60, 60, 180));
    laser.box(2, 2, 7, 6, 6, 8, pal::steel);
    tree.writeBytes("sprites/miningRigAxelX.vsp", axelX.vsp());
    tree.writeBytes("sprites/miningRigAxelY.vsp", axelY.vsp());
    tree.writeBytes("sprites/miningRigJoint.vsp", joint.vsp());
    tree.writeBytes("sprites/miningRigPipe.vsp", pipe.vsp());
    tree.writeBytes("sprites/miningRigLaser.vsp", laser.vsp());
}
