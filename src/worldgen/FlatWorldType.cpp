/*
 * Turns a flat world's description, whether typed words or stored bytes, into a Settings object
 * and from there into a generator. Both ways in look up the layers' names and the bottom block's
 * name in the block registry before they construct Settings, and answer null on bad input. The
 * Settings constructor itself checks nothing, so makeWorldGenerator depends on that order. What
 * serialize writes, layers and then bottom block, is what deserialize reads back in the same
 * order.
 */
#include "worldgen/FlatWorldType.h"

#include <cctype>
#include <limits>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Log.h"
#include "devtool/TreeWriter.h"
#include "serial/SerialContainers.h"

namespace {

const char* const syntax = "Syntax: mkworld <filename> main:flat [block*N block*N block*N...] <bottomBlock>";

// A layer's thickness as typed: an optional "+" after leading white space,
// then decimal digits up to the first other character. A minus sign or a
// value beyond 32 bits is refused rather than wrapped.
bool parseThickness(const std::string& text, uint32_t& thickness) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && text[at] == '+') ++at;
    // Remembers where the digits start, so that text without a digit, such as "" or "+", is
    // refused below instead of read as 0.
    size_t digits = at;
    uint64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        // Checked after each digit: value is then at most 4294967295 before the next
        // multiplication, which 64 bits hold easily. "4294967296" is refused at its last digit.
        if (value > std::numeric_limits<uint32_t>::max()) return false;
    }
    if (at == digits) return false;
    thickness = static_cast<uint32_t>(value);
    return true;
}

bool isKnownBlock(const std::string& name, const char* unknown = "Unknown block name: $+") {
    if (blockRegistry.isValidBlock(name)) return true;
    Log::error(formatString(unknown, name));
    return false;
}

const char* const unknownStoredBlock = "The flat world settings name an unknown block: $+";

} // namespace

std::shared_ptr<FlatWorldType::Settings> FlatWorldType::Settings::deserialize(const uint8_t* data, size_t length) {
    std::vector<FlatWorldGenerator::LayerSpec> layers;
    std::string bottomBlock;
    // The leading :: is needed, since the plain name would find this member function instead of
    // the serial one. A result of 0 means the bytes did not decode.
    if (::deserialize(data, length, layers, bottomBlock) == 0) return nullptr;
    // Names are checked here, when the world opens, so that generation can
    // rely on every one of them being in the world's block table.
    for (const auto& layer : layers)
        if (!isKnownBlock(layer.blockName, unknownStoredBlock)) return nullptr;
    if (!isKnownBlock(bottomBlock, unknownStoredBlock)) return nullptr;
    return std::make_shared<Settings>(std::move(layers), std::move(bottomBlock));
}

void FlatWorldType::Settings::serialize(std::vector<uint8_t>& bytes) const { serializeInto(bytes, layers, bottomBlock); }

std::unique_ptr<WorldGenerator> FlatWorldType::Settings::makeWorldGenerator(World& world) const {
    // The log names each block by its display name.
    auto shown = [](const std::string& name) { return blockRegistry.getBlockByName(name).getDisplayName(); };
    Log::info("Initializing flat world generator with the following layers:");
    for (const auto& layer : layers) Log::info(formatString("  $+x $+", layer.thickness, shown(layer.blockName)));
    Log::info(formatString("  Rest: $+", shown(bottomBlock)));
    // The generator resolves the names to block ids in its constructor and keeps only those, so it
    // does not refer back to these settings.
    return std::make_unique<FlatWorldGenerator>(world, layers, bottomBlock);
}

void FlatWorldType::Settings::printData(const TreeWriter& writer) const {
    writer.sub().write("Theme code: $+", getThemeCode());
}

std::string FlatWorldType::Settings::getThemeCode() const {
    std::string code;
    for (const auto& layer : layers) code += layer.blockName + "*" + std::to_string(layer.thickness) + ";";
    return code + bottomBlock;
}

std::shared_ptr<WorldTypeSettings> FlatWorldType::deserializeSettings(const uint8_t* data, size_t length) const {
    return Settings::deserialize(data, length);
}

std::shared_ptr<WorldTypeSettings> FlatWorldType::parseSettingsFromCmdArgs(const std::string* args,
                                                                           size_t count) const {
    if (count == 0) {
        Log::error(syntax);
        return nullptr;
    }
    std::vector<FlatWorldGenerator::LayerSpec> layers;
    // The last word is left for the bottom block; a single word therefore gives a world without
    // layers.
    for (size_t k = 0; k + 1 < count; ++k) {
        const std::string& word = args[k];
        // Splits at the first star: "main:dirt*3" gives the name "main:dirt" and the thickness
        // text "3".
        size_t star = word.find('*');
        if (star == std::string::npos) {
            Log::error(syntax);
            return nullptr;
        }
        FlatWorldGenerator::LayerSpec layer{word.substr(0, star), 0};
        // The name is checked before the thickness, so a word wrong in both is reported for its
        // name.
        if (!isKnownBlock(layer.blockName)) return nullptr;
        std::string thickness = word.substr(star + 1);
        if (!parseThickness(thickness, layer.thickness)) {
            Log::error(formatString("Invalid layer thickness: $+ (a whole number from 0 to 4294967295)", thickness));
            return nullptr;
        }
        layers.push_back(std::move(layer));
    }
    const std::string& bottomBlock = args[count - 1];
    if (!isKnownBlock(bottomBlock)) return nullptr;
    return std::make_shared<Settings>(std::move(layers), bottomBlock);
}
