#include "render/Material.h"

#include <stb_image.h>

#include "core/AssetManager.h"
#include "core/Log.h"

// The table is reached through a function so that it exists before the first
// named material registers itself during static initialisation.
std::unordered_map<std::string, Material*>& Material::table() {
    static std::unordered_map<std::string, Material*> materials;
    return materials;
}

const std::unordered_map<std::string, Material*>& Material::materialTable() { return table(); }

#define KELMORVANE_DEFINE_MATERIAL(n) Material Material::n(#n);
KELMORVANE_MATERIALS(KELMORVANE_DEFINE_MATERIAL)
#undef KELMORVANE_DEFINE_MATERIAL
Material Material::white(nullptr);
Material Material::internalGameIcon(nullptr);

Material::Material(const char* materialName, uint8_t grey) : name(materialName), greyColor{grey, grey, grey, 255} {
    if (name) table()[name] = this;
}

Material* Material::byName(const std::string& materialName) {
    auto it = table().find(materialName);
    return it == table().end() ? nullptr : it->second;
}

void Material::load(std::atomic<uint32_t>& progress) {
    Log::info(formatString("Loading material '$+' ...", name));
    load(assets.resolve(formatString("images/$+.png", name)), progress);
}

void Material::load(const std::string& path, std::atomic<uint32_t>& progress) {
    int width = 0, height = 0, channels = 0;
    uint8_t* decoded = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!decoded) crash(formatString("Failed to load image file '$+'!", path));
    std::vector<uint8_t> rgba(decoded, decoded + static_cast<size_t>(width) * height * 4);
    stbi_image_free(decoded);
    setPixels(width, height, std::move(rgba));
    // The material is complete with its pixels; the GPU upload is added to
    // this step by the graphics context's side and then raises progress.
    progress.fetch_add(1);
}

void Material::setPixels(int width, int height, std::vector<uint8_t> rgba) {
    m_width = width;
    m_height = height;
    pixels = std::move(rgba);
}
