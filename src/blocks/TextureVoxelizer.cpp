/*
 * Turns named face images into the voxel maps of a sprite. The constructor resolves six names to
 * shared textures, makeBox chooses a face and a texel for each voxel, and makeVoxel copies that
 * texel into the maps. A thread-local pointer links Scope to the constructor, so a Scope matters
 * while a voxelizer is being constructed and no longer when it fills boxes.
 */
#include "blocks/TextureVoxelizer.h"

#include "blocks/BlockSprite.h"
#include "core/AssetManager.h"
#include "core/Log.h"
#include "core/Side.h"
#include "core/Vec.h"

namespace {

// The size must match because makeVoxel reads every image at coordinates computed from the colour
// image alone. An empty result makes makeVoxel leave the matching map as it was.
std::optional<Bitmap> optionalImage(const char* folder, const std::string& name, glm::uvec2 size) {
    std::string path = assets.resolve(formatString("$+/$+.png", folder, name));
    std::optional<Bitmap> image = Bitmap::fromFile(path);
    if (image && image->getSize() != size) {
        Log::warn(formatString("Ignoring the block texture '$+': it is $+ × $+ pixels, its colour image $+ × $+.", path,
                               image->getSize().x, image->getSize().y, size.x, size.y));
        return std::nullopt;
    }
    return image;
}

// The cache of the innermost open scope on this thread, if any.
thread_local TextureVoxelizer::Cache* textureVoxelizerCurrentCache = nullptr;

} // namespace

// Entries stay until clear(), and voxelizers share ownership, so a texture in use outlives the
// clearing of its cache.
std::shared_ptr<const TextureVoxelizer::Texture> TextureVoxelizer::Cache::get(const std::string& name) {
    auto found = textures.find(name);
    if (found != textures.end()) return found->second;
    auto texture = std::make_shared<const Texture>(name);
    textures.emplace(name, texture);
    return texture;
}

// The previous pointer is kept so that scopes can nest: closing the inner one brings the outer
// cache back. The cache is held by address and must outlive the scope, and scopes must close in
// reverse order on the thread that opened them.
TextureVoxelizer::Scope::Scope(Cache& cache) : previous(textureVoxelizerCurrentCache) {
    textureVoxelizerCurrentCache = &cache;
}

TextureVoxelizer::Scope::~Scope() {
    textureVoxelizerCurrentCache = previous;
}

TextureVoxelizer::Texture::Texture(const std::string& name)
    : color(Bitmap::fromFileOrDefault(assets.resolve(formatString("blocktex/$+.png", name)))) {
    // Texels are read at columns 0 to 7; rows wrap around the image's height.
    glm::uvec2 size = color.getSize();
    if (size.x < 8)
        crash(formatString("The block texture '$+' is $+ × $+ pixels; block textures are 8 pixels wide.",
                           assets.resolve(formatString("blocktex/$+.png", name)), size.x, size.y));
    light = optionalImage("blocklm", name, size);
    bias = optionalImage("blockbias", name, size);
    specular = optionalImage("blockspecular", name, size);
    refraction = optionalImage("blockrefract", name, size);
}

// With a cache, faces of the same name share one Texture; without one, each face loads its own
// copy.
TextureVoxelizer::TextureVoxelizer(const std::array<std::string, 6>& names) {
    for (size_t i = 0; i < names.size(); ++i)
        faces[i] = textureVoxelizerCurrentCache ? textureVoxelizerCurrentCache->get(names[i])
                                                : std::make_shared<const Texture>(names[i]);
}

void TextureVoxelizer::makeBox(BlockSprite& sprite, const BoundingBox<int>& box) const {
    if (box.minX < 0 || box.minY < 0 || box.minZ < 0 || box.maxX > 8 || box.maxY > 8 || box.maxZ > 8)
        crash(formatString("Sanity check failed: TextureVoxelizer::makeBox given the box ($+, $+, $+)-($+, $+, $+)",
                           box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ));
    // Whole bands of 8 rows count as frames: a height of 32 gives 4, a height of 20 gives 2.
    // Starting from the present count means a later box with shorter textures still fills every
    // frame.
    size_t frames = sprite.frames.size();
    for (const auto& face : faces) frames = std::max<size_t>(frames, face->color.getSize().y / 8);
    while (sprite.frames.size() < frames) sprite.addFrame();

    const Texture& west = *faces[Side::West.asNumber()];
    const Texture& east = *faces[Side::East.asNumber()];
    const Texture& south = *faces[Side::South.asNumber()];
    const Texture& north = *faces[Side::North.asNumber()];
    const Texture& bottom = *faces[Side::Bottom.asNumber()];
    const Texture& top = *faces[Side::Top.asNumber()];
    for (size_t j = 0; j < frames; ++j)
        for (int z = box.minZ; z < box.maxZ; ++z)
            for (int y = box.minY; y < box.maxY; ++y)
                for (int x = box.minX; x < box.maxX; ++x) {
                    // Texels follow the position in the block, not in the box, so a box starting
                    // at x = 1 shows its south image from column 1. Row 0 is the image's top,
                    // hence 7 - z. For the box (1, 1, 0)-(7, 7, 8), voxel (1, 1, 0) lies on three
                    // faces and takes west texel (6, 7). A box one voxel thick in x shows only
                    // west, and inner voxels take the top texture.
                    glm::ivec3 p(x, y, z);
                    int frame = static_cast<int>(j);
                    // Side faces win over top and bottom, west and east over south and north.
                    if (x == box.minX) makeVoxel(sprite, frame, p, west, {7 - y, 7 - z});
                    else if (x == box.maxX - 1) makeVoxel(sprite, frame, p, east, {y, 7 - z});
                    else if (y == box.minY) makeVoxel(sprite, frame, p, south, {x, 7 - z});
                    else if (y == box.maxY - 1) makeVoxel(sprite, frame, p, north, {7 - x, 7 - z});
                    else if (z == box.maxZ - 1) makeVoxel(sprite, frame, p, top, {x, 7 - y});
                    else if (z == box.minZ) makeVoxel(sprite, frame, p, bottom, {x, y});
                    else makeVoxel(sprite, frame, p, top, {x, 7 - y});
                }
}

void TextureVoxelizer::makeVoxel(BlockSprite& sprite, int frame, glm::ivec3 position, const Texture& texture,
                                 glm::ivec2 texel) const {
    // Frame j reads band j; a face with fewer frames repeats its own.
    uint32_t height = texture.color.getSize().y;
    // With height 16, frame 3 and texel row 5, this gives (5 + 24) % 16 = 13, which is row 5 of
    // band 1.
    glm::uvec2 at(static_cast<uint32_t>(texel.x), (static_cast<uint32_t>(texel.y) + 8u * frame) % height);
    BlockSprite::Frame& target = sprite.frames[frame];
    target.colorMap.at(position) = texture.color.getColor(at);
    // Light and specular share one map: light in the colour channels, specular in alpha. The light
    // image's own alpha is cleared so it can't pass for specular, and the specular value must be
    // written afterwards or it would be lost.
    RGBABytes& light = target.lightSpecularMap.at(position);
    if (texture.light) {
        light = texture.light->getColor(at);
        light.a = 0;
    }
    if (texture.bias) target.biasMap.at(position) = texture.bias->getColor(at);
    if (texture.specular) light.a = texture.specular->getColor(at).g;
    if (texture.refraction) target.refractMap.at(position) = texture.refraction->getColor(at);
}
