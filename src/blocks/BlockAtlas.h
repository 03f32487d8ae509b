#pragma once
// All block sprites packed into one deduplicated voxel-tree node array with
// one voxel palette. Each block state is known by one 32-bit reference, the
// root of its sprite's tree:
// - bit 31 set: a voxel; bits 28 to 30 the base-2 logarithm of its frame
//   count (1 to 16 frames), bits 0 to 23 the palette index of its first
//   frame (the others follow it); 0x80000000 is air;
// - bit 31 clear: the index of a node of eight children, child i covering
//   the octant at x half i & 1, y half (i >> 1) & 1, z half (i >> 2) & 1.
// Identical voxels, subtrees and whole sprites are stored once, and uniform
// regions collapse to their one child. Every node carries samples per face
// and animation frame, averaged from its children.
//
// This is the CPU half: the registry owns it, sprite blocks add their sprites
// while they load, and a server uses it only for that. The client uploads the
// palette and the samples (in the layouts below) after every block has
// loaded: prepareUpload(), copy getPalette() and getNodeSamples() to the GPU,
// then finishUpload() once the copy is done. The node array goes to the
// renderer's voxel tree. The atlas takes no lock: one loading thread feeds it.
#include <array>
#include <cstdint>
#include <vector>

#include "core/RGBABytes.h"

class BlockSprite;

class BlockAtlas {
public:
    static constexpr uint32_t airVoxel = 0x80000000;
    static constexpr uint32_t voxelBit = 0x80000000;
    static constexpr int defaultFrameDuration = 125;

    // Eight child references.
    struct Node {
        std::array<uint32_t, 8> children;
        friend bool operator==(const Node&, const Node&) = default;
    };
    // A palette entry, 20 bytes on the GPU: colours packed by encodeColor,
    // all 0 for a transparent voxel, and the sprite's frame duration.
    struct Voxel {
        uint32_t color = 0;
        uint32_t lightSpecular = 0;
        uint32_t bias = 0;
        uint32_t refract = 0;
        uint32_t frameDuration = defaultFrameDuration;
        // The four maps, not the frame duration.
        bool sameLook(const Voxel& other) const {
            return color == other.color && lightSpecular == other.lightSpecular && bias == other.bias &&
                   refract == other.refract;
        }
        friend bool operator==(const Voxel&, const Voxel&) = default;
    };
    // Packed colours: the face sample depends on the side, the volume sample
    // is the same for all six.
    struct NodeSampleFace {
        uint32_t face = 0;
        uint32_t volume = 0;
    };
    // Per Side, in side order.
    struct NodeSampleFrame {
        std::array<NodeSampleFace, 6> sides{};
    };
    // Per animation frame 0 to 7: 384 bytes on the GPU, the pair of frame f
    // and side s at byte f × 48 + s × 8.
    struct NodeSample {
        std::array<NodeSampleFrame, 8> frames{};
    };

    // Node 0 (eight air children) and palette entry 0 (the air voxel).
    BlockAtlas();

    // The reference of the sprite's tree. Only 1, 2, 4, 8 or 16 frames are
    // allowed; any other count ends the process.
    uint32_t addSprite(const BlockSprite& sprite);

    const std::vector<Node>& getNodes() const { return nodes; }
    // The samples of every node so far, in node order.
    const std::vector<NodeSample>& getNodeSamples();
    const std::vector<Voxel>& getPalette() const { return palette; }
    // The palette length once uploaded, 0 before.
    uint64_t getNumVoxels() const { return numVoxels; }

    // Gives the air voxel its refraction default for drawing (0 while
    // building, so that every transparent voxel matches it).
    void prepareUpload();
    // The copy is done: keeps the palette length and frees the palette (the
    // node samples are made first).
    void finishUpload();

    // Red in bits 24 to 31, green 16 to 23, blue 8 to 15, alpha 0 to 7.
    static uint32_t encodeColor(RGBABytes color) {
        return uint32_t(color.r) << 24 | uint32_t(color.g) << 16 | uint32_t(color.b) << 8 | color.a;
    }
    static RGBABytes decodeColor(uint32_t word) {
        return RGBABytes{uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
    }

private:
    static constexpr size_t numBuckets = 65536;

    uint32_t makeSpriteNode(const BlockSprite& sprite, int levels, int x, int y, int z);
    uint32_t makeVoxelNode(const BlockSprite& sprite, int x, int y, int z);
    static size_t voxelBucketOf(const std::vector<Voxel>& voxels);
    static size_t nodeBucketOf(const Node& node);
    // The reference of the voxels' frames, found or appended.
    uint32_t encodeVoxelFrames(const std::vector<Voxel>& voxels);
    // Appends the frames to the palette, found by no lookup yet.
    uint32_t appendVoxels(const std::vector<Voxel>& voxels);
    bool areVoxelsSame(uint32_t reference, const std::vector<Voxel>& voxels) const;
    uint32_t addNode(const Node& node);
    NodeSample getNodeSample(uint32_t reference) const;
    NodeSample makeNodeSample(const Node& node) const;

    std::vector<Node> nodes;
    std::vector<NodeSample> nodeSamples;
    std::vector<Voxel> palette;
    // Empty until the first sprite is added.
    std::vector<std::vector<uint32_t>> nodeBuckets;
    std::vector<std::vector<uint32_t>> voxelBuckets;
    uint64_t numVoxels = 0;
    std::vector<Voxel> scratch;
};

static_assert(sizeof(BlockAtlas::Node) == 32);
static_assert(sizeof(BlockAtlas::Voxel) == 20);
static_assert(sizeof(BlockAtlas::NodeSample) == 384);
