/*
 * Reads and writes a world's header, and connects its stored world type and block table to the
 * registries. The settings stay as raw bytes beside the type's ID and are decoded only on request,
 * by the type that the ID names. Reading goes from the signature to the fixed fields and then to
 * the rest, which is read only when the version is this build's.
 */
#include "storage/WorldIndex.h"

#include <cstring>

#include "blocks/BlockRegistry.h"
#include "devtool/TreeWriter.h"
#include "serial/SerialContainers.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"
#include "worldgen/WorldTypeSettings.h"

namespace {
constexpr uint8_t headerMagic[5] = {'K', 'M', 'R', 'N', 'W'};
}

WorldIndex::Signature WorldIndex::Signature::ofThisBuild() {
    Signature signature;
    std::memcpy(signature.magic, headerMagic, sizeof headerMagic);
    signature.major = Version::ofThisBuild.major;
    signature.minor = Version::ofThisBuild.minor;
    signature.patch = Version::ofThisBuild.patch;
    return signature;
}

bool WorldIndex::Signature::hasMagic() const { return std::memcmp(magic, headerMagic, sizeof headerMagic) == 0; }

WorldIndex WorldIndex::create(bool cheats, WorldAvatar avatar) {
    WorldIndex index;
    index.id = UniqueID::generate();
    index.flags = cheats ? CheatsFlag : 0;
    index.avatar = avatar;
    return index;
}

// The ID and the bytes must change together, since loadWorldTypeSettings picks the decoder by the
// ID.
void WorldIndex::setSettings(const std::string& typeID, const WorldTypeSettings& typeSettings) {
    worldTypeID = typeID;
    settings.clear();
    typeSettings.serialize(settings);
}

void WorldIndex::serialize(std::vector<uint8_t>& bytes) const {
    // The signature is this build's, whatever version was read before. The field order must match
    // the reads in deserialize.
    serializeInto(bytes, Signature::ofThisBuild(), id, flags, avatar, worldTypeID, settings, blockTable);
}

size_t WorldIndex::deserialize(const uint8_t* data, size_t length, std::string& error, bool allowOtherVersions) {
    Signature signature;
    // The length is tested first, and the magic before the version, so other data is not reported
    // as a world of some odd version.
    if (length < SignatureSize || !SerialCodec<Signature>::decode(data, length, signature) || !signature.hasMagic()) {
        error = "This is not a Kelmorvane world.";
        return 0;
    }
    // Set before the version is refused, so a caller can still see which version the world has
    // after a failure.
    gameVersion = signature.getVersion();
    bool thisBuild = gameVersion == Version::ofThisBuild;
    if (!thisBuild && !allowOtherVersions) {
        error = formatString("This world is for version $+ (you have $+)", gameVersion, Version::ofThisBuild);
        return 0;
    }

    // The fixed fields, one at a time: those read before a failure keep their values.
    size_t used = SignatureSize;
    bool intact = serial_detail::decodeNext(data, length, used, id) &&
                  serial_detail::decodeNext(data, length, used, flags) &&
                  serial_detail::decodeNext(data, length, used, avatar);
    // For another version, reading ends after the avatar: the world type, settings and block table
    // keep their former values, and the returned length covers only what was read.
    if (intact && thisBuild)
        intact = serial_detail::decodeNext(data, length, used, worldTypeID) &&
                 serial_detail::decodeNext(data, length, used, settings) &&
                 serial_detail::decodeNext(data, length, used, blockTable);
    if (!intact) {
        error = "The windex.dat file is corrupted.";
        return 0;
    }
    // The type is checked only where it was read. On failure the fields above have already been
    // replaced.
    if (thisBuild && !worldTypeRegistry.getByID(worldTypeID)) {
        error = formatString("Invalid world type: $+", worldTypeID);
        return 0;
    }
    return used;
}

void WorldIndex::syncBlockTable() {
    // An empty table gets air as entry 0 before the registry assigns IDs from it.
    if (blockTable.empty()) blockTable.push_back("main:air");
    blockRegistry.assignBlockIds(blockTable);
}

std::shared_ptr<WorldTypeSettings> WorldIndex::loadWorldTypeSettings(std::string& error) const {
    // The type is looked up again because an index that was not read by deserialize, or came from
    // another version, has not had its ID checked.
    WorldType* type = worldTypeRegistry.getByID(worldTypeID);
    if (!type) {
        error = formatString("Invalid world type ID: $+", worldTypeID);
        return nullptr;
    }
    auto decoded = type->deserializeSettings(settings.data(), settings.size());
    if (!decoded) error = "Failed to decode the world type settings.";
    return decoded;
}

void WorldIndex::printData(const TreeWriter& writer) const {
    TreeWriter inner = writer.sub();
    inner.write("Unique ID: $+", id);
    inner.write("Cheats: $+", areCheatsEnabled() ? "ENABLED" : "DISABLED");
    inner.write("Avatar: $+", static_cast<int>(avatar));
    inner.write("World type: $+", worldTypeID);
    std::string error;
    // Settings that cannot be loaded do not stop the printout; the reason appears one level deeper
    // in their place.
    if (auto typeSettings = loadWorldTypeSettings(error))
        typeSettings->printData(inner);
    else
        inner.sub().write("Error: $+", error);
}

void WorldIndex::generateNewID() { id = UniqueID::generate(); }

std::string WorldIndex::getWorldTypeLabel() const {
    WorldType* type = worldTypeRegistry.getByID(worldTypeID);
    // An unregistered type gives an empty label, not an error.
    return type ? type->getName() : std::string();
}
