#pragma once
// The world header "windex.dat": signature and version of the build that wrote
// it, the world's id, flags and avatar, its world type with that type's
// settings, and the block-name table whose positions are the world's block ids.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UniqueID.h"
#include "core/Version.h"
#include "serial/SerialCodec.h"
#include "storage/WorldAvatar.h"

class TreeWriter;
class WorldTypeSettings;

class WorldIndex {
public:
    // The first 8 bytes of the header: the magic "KMRNW" and the version.
    struct Signature {
        uint8_t magic[5];
        uint8_t major;
        uint8_t minor;
        uint8_t patch;

        static Signature ofThisBuild();
        bool hasMagic() const;
        Version getVersion() const { return Version{major, minor, patch}; }
    };
    static constexpr size_t SignatureSize = 8;
    // Signature, id, flags and avatar: the fixed-size part of the header.
    static constexpr size_t FixedSize = 29;

    static constexpr uint32_t CheatsFlag = 1;

    // A new header of this build: a new id, the cheats flag, the avatar.
    static WorldIndex create(bool cheats, WorldAvatar avatar);

    void setSettings(const std::string& typeID, const WorldTypeSettings& settings);

    // Appends the header's serial form, always with this build's version.
    void serialize(std::vector<uint8_t>& bytes) const;
    // Reads the header; returns the bytes used, or 0 with `error` set. Headers of
    // another version are refused, or, with `allowOtherVersions`, read up to the
    // avatar only.
    size_t deserialize(const uint8_t* data, size_t length, std::string& error, bool allowOtherVersions);

    // Makes the block table cover every registered block, "main:air" first.
    void syncBlockTable();
    // The decoded settings of the stored world type, or none with `error` set.
    std::shared_ptr<WorldTypeSettings> loadWorldTypeSettings(std::string& error) const;
    void printData(const TreeWriter& writer) const;

    const UniqueID& getID() const { return id; }
    void generateNewID();
    bool areCheatsEnabled() const { return (flags & CheatsFlag) != 0; }
    void enableCheats() { flags |= CheatsFlag; }
    WorldAvatar getAvatar() const { return avatar; }
    void setAvatar(WorldAvatar value) { avatar = value; }
    const Version& getGameVersion() const { return gameVersion; }
    const std::vector<std::string>& getBlockTable() const { return blockTable; }
    // The display name of the stored world type; only for a header read in full.
    std::string getWorldTypeLabel() const;

private:
    UniqueID id;
    uint32_t flags = 0;
    WorldAvatar avatar{};
    std::string worldTypeID;
    std::vector<uint8_t> settings;
    std::vector<std::string> blockTable;
    Version gameVersion;
};

template <>
struct SerialCodec<WorldIndex::Signature> : PlainSerialCodec<WorldIndex::Signature, 8> {};

// As a record value, a header is written whole and read strictly (this build's
// version only), the error text dropped.
template <>
struct SerialCodec<WorldIndex> {
    static constexpr size_t minSize = WorldIndex::FixedSize;
    static void encode(std::vector<uint8_t>& out, const WorldIndex& value) { value.serialize(out); }
    static size_t decode(const uint8_t* data, size_t length, WorldIndex& value) {
        std::string error;
        return value.deserialize(data, length, error, false);
    }
};
