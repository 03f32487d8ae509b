#include "blocks/BlockAtlas.h"

#include <bit>
#include <sstream>

#include "blocks/BlockSprite.h"
#include "core/JHash.h"
#include "core/Log.h"

namespace {

constexpr uint32_t paletteIndexMask = 0x00FFFFFF;

int frameExponent(uint32_t reference) {
    return static_cast<int>((reference >> 28) & 7);
}

uint32_t packSample(uint32_t r, uint32_t g, uint32_t b, uint32_t last) {
    return r << 24 | g << 16 | b << 8 | last;
}

} // namespace

BlockAtlas::BlockAtlas() {
    Node air;
    air.children.fill(airVoxel);
    nodes.push_back(air);
    nodeSamples.emplace_back();
    uint32_t reference = appendVoxels({Voxel{}});
    if (reference != airVoxel) {
        std::ostringstream hex;
        hex << std::hex << reference;
        crash(formatString("Sanity check failed: the air voxel was given the unexpected node ref $+$+", "0x", hex.str()));
    }
}

uint32_t BlockAtlas::addSprite(const BlockSprite& sprite) {
    size_t count = sprite.frames.size();
    if (count == 0 || count > 16 || !std::has_single_bit(count))
        crash(formatString(
            "BlockAtlas::addSprite() received a sprite with $+ frames; only 1, 2, 4, 8 or 16 frames are allowed.", count));
    // The lookup buckets are made for the first sprite, not with the atlas: sessions that add none (the
    // developer tool, a host without collision boxes) and every fresh atlas at shutdown then skip
    // building and freeing 131072 of them.
    if (nodeBuckets.empty()) {
        nodeBuckets.resize(numBuckets);
        voxelBuckets.resize(numBuckets);
        nodeBuckets[nodeBucketOf(nodes[0])].push_back(0);
        voxelBuckets[voxelBucketOf({Voxel{}})].push_back(airVoxel);
    }
    return makeSpriteNode(sprite, 3, 0, 0, 0);
}

uint32_t BlockAtlas::makeSpriteNode(const BlockSprite& sprite, int levels, int x, int y, int z) {
    if (levels == 0) return makeVoxelNode(sprite, x, y, z);
    Node node;
    for (int i = 0; i < 8; ++i)
        node.children[i] = makeSpriteNode(sprite, levels - 1, 2 * x + (i & 1), 2 * y + ((i >> 1) & 1), 2 * z + (i >> 2));
    return addNode(node);
}

uint32_t BlockAtlas::makeVoxelNode(const BlockSprite& sprite, int x, int y, int z) {
    std::vector<Voxel>& voxels = scratch;
    voxels.clear();
    for (const BlockSprite::Frame& frame : sprite.frames) {
        RGBABytes color = frame.colorMap.at(x, y, z);
        Voxel voxel;
        voxel.frameDuration = static_cast<uint32_t>(sprite.frameDuration);
        if (color.a != 0) {
            voxel.color = encodeColor(color);
            voxel.lightSpecular = encodeColor(frame.lightSpecularMap.at(x, y, z));
            voxel.bias = encodeColor(frame.biasMap.at(x, y, z));
            voxel.refract = encodeColor(frame.refractMap.at(x, y, z));
        }
        voxels.push_back(voxel);
    }
    // A voxel that repeats with a shorter period is kept with that period.
    while (voxels.size() >= 2) {
        size_t half = voxels.size() / 2;
        bool repeats = true;
        for (size_t i = 0; i < half && repeats; ++i) repeats = voxels[i + half].sameLook(voxels[i]);
        if (!repeats) break;
        voxels.resize(half);
    }
    // Every transparent voxel is the air voxel.
    if (voxels.size() == 1 && voxels[0].color == 0) voxels[0].frameDuration = defaultFrameDuration;
    return encodeVoxelFrames(voxels);
}

size_t BlockAtlas::voxelBucketOf(const std::vector<Voxel>& voxels) {
    uint32_t hash = jhash(static_cast<uint32_t>(voxels.size()));
    for (const Voxel& voxel : voxels)
        hash ^= jhash(voxel.color) ^ jhash(voxel.lightSpecular) ^ jhash(voxel.bias) ^ jhash(voxel.refract);
    return hash & 0xFFFF;
}

size_t BlockAtlas::nodeBucketOf(const Node& node) {
    uint32_t sum = 0;
    for (uint32_t child : node.children) sum += child;
    return sum & 0xFFFF;
}

uint32_t BlockAtlas::encodeVoxelFrames(const std::vector<Voxel>& voxels) {
    std::vector<uint32_t>& bucket = voxelBuckets[voxelBucketOf(voxels)];
    int exponent = std::countr_zero(voxels.size());
    for (uint32_t reference : bucket)
        if (frameExponent(reference) == exponent && areVoxelsSame(reference, voxels)) return reference;
    uint32_t reference = appendVoxels(voxels);
    bucket.push_back(reference);
    return reference;
}

uint32_t BlockAtlas::appendVoxels(const std::vector<Voxel>& voxels) {
    size_t index = palette.size();
    if (index + voxels.size() > paletteIndexMask + 1u) crash("The block atlas's voxel palette is full.");
    palette.insert(palette.end(), voxels.begin(), voxels.end());
    int exponent = std::countr_zero(voxels.size());
    return voxelBit | static_cast<uint32_t>(exponent) << 28 | static_cast<uint32_t>(index);
}

bool BlockAtlas::areVoxelsSame(uint32_t reference, const std::vector<Voxel>& voxels) const {
    size_t first = reference & paletteIndexMask;
    for (size_t i = 0; i < voxels.size(); ++i)
        if (!(palette[first + i] == voxels[i])) return false;
    return true;
}

uint32_t BlockAtlas::addNode(const Node& node) {
    bool uniform = true;
    for (uint32_t child : node.children) uniform = uniform && child == node.children[0];
    if (uniform) return node.children[0];

    std::vector<uint32_t>& bucket = nodeBuckets[nodeBucketOf(node)];
    for (uint32_t index : bucket)
        if (nodes[index] == node) return index;

    if (nodes.size() >= voxelBit) crash("The block atlas's node list is full.");
    uint32_t index = static_cast<uint32_t>(nodes.size());
    nodes.push_back(node);
    bucket.push_back(index);
    return index;
}

const std::vector<BlockAtlas::NodeSample>& BlockAtlas::getNodeSamples() {
    // Samples are made in one pass when asked for: the vector grows once, not
    // node by node, and a server that never uploads makes none. A node's
    // children come before it, so theirs are ready when it is reached.
    if (nodeSamples.size() == nodes.size()) return nodeSamples;
    nodeSamples.reserve(nodes.size());
    for (size_t index = nodeSamples.size(); index < nodes.size(); ++index) nodeSamples.push_back(makeNodeSample(nodes[index]));
    return nodeSamples;
}

BlockAtlas::NodeSample BlockAtlas::makeNodeSample(const Node& node) const {
    NodeSample sample;
    // Node children's samples are read where they are stored; voxels' are computed.
    std::array<NodeSample, 8> voxelSamples;
    std::array<const NodeSample*, 8> children;
    for (int i = 0; i < 8; ++i) {
        uint32_t child = node.children[i];
        if (child & voxelBit) {
            voxelSamples[i] = getNodeSample(child);
            children[i] = &voxelSamples[i];
        } else {
            children[i] = &nodeSamples[child];
        }
    }
    for (int f = 0; f < 8; ++f) {
        // The volume sample is the same for every side: average it once.
        uint32_t volume[3] = {};
        for (const NodeSample* child : children) {
            RGBABytes v = decodeColor(child->frames[f].sides[0].volume);
            volume[0] += v.r, volume[1] += v.g, volume[2] += v.b;
        }
        uint32_t volumeSample = packSample(volume[0] / 8, volume[1] / 8, volume[2] / 8, 0);
        for (int s = 0; s < 6; ++s) {
            // The four children on that side: bit (s / 2) of their index equals s & 1.
            int axis = s / 2, upper = s & 1;
            uint32_t face[3] = {};
            for (int i = 0; i < 8; ++i) {
                if (((i >> axis) & 1) != upper) continue;
                RGBABytes c = decodeColor(children[i]->frames[f].sides[s].face);
                face[0] += c.r, face[1] += c.g, face[2] += c.b;
            }
            sample.frames[f].sides[s] = NodeSampleFace{packSample(face[0] / 4, face[1] / 4, face[2] / 4, 0), volumeSample};
        }
    }
    return sample;
}

BlockAtlas::NodeSample BlockAtlas::getNodeSample(uint32_t reference) const {
    if (!(reference & voxelBit)) return nodeSamples[reference];
    NodeSample sample;
    size_t first = reference & paletteIndexMask;
    size_t count = size_t(1) << frameExponent(reference);
    for (size_t f = 0; f < 8; ++f) {
        const Voxel& voxel = palette[first + f % count];
        RGBABytes c = decodeColor(voxel.color), l = decodeColor(voxel.lightSpecular);
        uint32_t face = packSample((uint32_t(c.r) * l.r) >> 8, (uint32_t(c.g) * l.g) >> 8, (uint32_t(c.b) * l.b) >> 8, l.a);
        uint32_t volume = 0;
        if (c.a == 255) volume = packSample(0, 255, 255, 0);
        else if (c.a != 0)
            volume = packSample((255u - c.r) * c.a / 768, (255u - c.g) * c.a / 768, (255u - c.b) * c.a / 768, 0);
        for (NodeSampleFace& side : sample.frames[f].sides) side = NodeSampleFace{face, volume};
    }
    return sample;
}

void BlockAtlas::prepareUpload() {
    if (!palette.empty()) palette[0].refract = 0x001A00FF;
}

void BlockAtlas::finishUpload() {
    // The samples of voxels read the palette, which goes now.
    getNodeSamples();
    numVoxels = palette.size();
    palette.clear();
    palette.shrink_to_fit();
}
