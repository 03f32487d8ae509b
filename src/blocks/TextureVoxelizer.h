#pragma once
// Builds block sprite voxels from six flat face textures, like a textured
// cube: every voxel of a box takes the texel of the face it lies on, and a
// face's optional light, bias, specular and refraction images fill the other
// maps. A texture is 8 pixels wide; each animation frame is a band of 8 rows,
// frames stacked from the top.
//
// Files, by texture name: "blocktex/<name>.png" (colour; missing gives the
// checkerboard default), "blocklm/<name>.png", "blockbias/<name>.png",
// "blockspecular/<name>.png", "blockrefract/<name>.png" (each optional).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/Bitmap.h"
#include "core/BoundingBox.h"

class BlockSprite;

class TextureVoxelizer {
public:
    struct Texture {
        Bitmap color;
        std::optional<Bitmap> light;
        std::optional<Bitmap> bias;
        std::optional<Bitmap> specular;
        std::optional<Bitmap> refraction;

        // A colour image narrower than 8 pixels is fatal; other images not
        // of the colour image's size are ignored with a warning.
        explicit Texture(const std::string& name);
    };

    // Textures loaded once by name for many voxelizers: while a Scope of a
    // cache is open on a thread, the voxelizers made on that thread take
    // their textures from it (loading through it what it lacks), so that a
    // load of every block's sprites decodes each image once (and warns of a
    // faulty one once). Without a scope, a voxelizer loads all six itself.
    class Cache {
    public:
        std::shared_ptr<const Texture> get(const std::string& name);
        size_t size() const { return textures.size(); }
        void clear() { textures.clear(); }

    private:
        std::unordered_map<std::string, std::shared_ptr<const Texture>> textures;
    };
    class Scope {
    public:
        explicit Scope(Cache& cache);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Cache* previous;
    };

    // Textures in Side order: west, east, south, north, bottom, top.
    explicit TextureVoxelizer(const std::array<std::string, 6>& faceTextures);

    // Gives the sprite as many frames as its tallest texture has (never
    // fewer than it had), then fills the voxels of [min, max) in every frame.
    // The box must lie inside 0..8.
    void makeBox(BlockSprite& sprite, const BoundingBox<int>& box) const;
    // One voxel of one frame from texel (u, v) of frame band `frame`.
    void makeVoxel(BlockSprite& sprite, int frame, glm::ivec3 position, const Texture& texture, glm::ivec2 texel) const;

private:
    std::array<std::shared_ptr<const Texture>, 6> faces;
};
