/*
 * Turns a seed from the command line, from stored bytes or from a random source into a Settings
 * object, which later creates the generator. Bad input is logged and answered with a null pointer,
 * so callers must test the result before using it.
 */
#include "worldgen/SurvivalWorldType.h"

#include <cerrno>
#include <cstdlib>
#include <random>

#include "core/Log.h"
#include "devtool/TreeWriter.h"
#include "serial/SerialCodec.h"
#include "worldgen/SurvivalWorldGenerator.h"

namespace {

// Reads a seed the way std::stoull does: leading white space and a sign
// accepted, reading stops at the first other character; no digits or a value
// beyond 64 bits fail.
bool parseSeed(const std::string& text, uint64_t& seed) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // make a good seed fail.
    errno = 0;
    unsigned long long value = std::strtoull(begin, &end, 10);
    // "12abc" gives 12 and "abc" fails, as end has not moved. "-1" is accepted and wraps to 2^64 -
    // 1.
    if (end == begin || errno == ERANGE) return false;
    seed = value;
    return true;
}

} // namespace

std::shared_ptr<SurvivalWorldType::Settings> SurvivalWorldType::Settings::deserialize(const uint8_t* data,
                                                                                      size_t length) {
    uint64_t seed;
    if (SerialCodec<uint64_t>::decode(data, length, seed) == 0) {
        Log::error("The survival world settings are shorter than their seed.");
        return nullptr;
    }
    return std::make_shared<Settings>(seed);
}

void SurvivalWorldType::Settings::serialize(std::vector<uint8_t>& bytes) const { serializeInto(bytes, seed); }

std::unique_ptr<WorldGenerator> SurvivalWorldType::Settings::makeWorldGenerator(World& world) const {
    Log::info(formatString("Initializing survival world generator with seed: $+", seed));
    return std::make_unique<SurvivalWorldGenerator>(world, seed);
}

void SurvivalWorldType::Settings::printData(const TreeWriter& writer) const {
    writer.sub().write("Seed: $+", seed);
}

std::shared_ptr<SurvivalWorldType::Settings> SurvivalWorldType::createSettingsWithSeed(std::optional<uint64_t> seed) {
    if (!seed) {
        std::random_device device;
        // The device yields an unsigned int, so the 64-bit engine is seeded with it to produce a
        // seed of full width.
        std::mt19937_64 generator(device());
        seed = generator();
    }
    return std::make_shared<Settings>(*seed);
}

std::shared_ptr<WorldTypeSettings> SurvivalWorldType::deserializeSettings(const uint8_t* data, size_t length) const {
    return Settings::deserialize(data, length);
}

std::shared_ptr<WorldTypeSettings> SurvivalWorldType::parseSettingsFromCmdArgs(const std::string* args,
                                                                               size_t count) const {
    // Only the words after the type name are counted here: none means a random seed, one is the
    // seed, and more are a syntax error.
    if (count >= 2) {
        Log::error("Syntax: mkworld <filename> main:survival [seed]");
        return nullptr;
    }
    if (count == 0) return createSettingsWithSeed(std::nullopt);
    uint64_t seed;
    if (!parseSeed(args[0], seed)) {
        Log::error("Invalid seed.");
        return nullptr;
    }
    return createSettingsWithSeed(seed);
}
