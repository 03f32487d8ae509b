#pragma once
// A world type of the tests' own and hand-built world headers, for the storage tests.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/UniqueID.h"
#include "core/Version.h"
#include "devtool/TreeWriter.h"
#include "serial/SerialContainers.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldAvatar.h"
#include "worldgen/WorldGenerator.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"
#include "worldgen/WorldTypeSettings.h"

namespace testutil {

// Settings of one u32, printed as "Value: <n>".
class PlainSettings : public WorldTypeSettings {
public:
    explicit PlainSettings(uint32_t value) : value(value) {}
    void serialize(std::vector<uint8_t>& bytes) const override { serializeInto(bytes, value); }
    std::unique_ptr<WorldGenerator> makeWorldGenerator(World&) const override { return nullptr; }
    void printData(const TreeWriter& writer) const override { writer.sub().write("Value: $+", value); }
    uint32_t value;
};

// "test:plain": settings of exactly four bytes.
class PlainWorldType : public WorldType {
public:
    std::string getName() const override { return "Plain Test World"; }
    std::shared_ptr<WorldTypeSettings> deserializeSettings(const uint8_t* data, size_t length) const override {
        uint32_t value;
        if (length != 4 || !SerialCodec<uint32_t>::decode(data, length, value)) return nullptr;
        return std::make_shared<PlainSettings>(value);
    }
    std::shared_ptr<WorldTypeSettings> parseSettingsFromCmdArgs(const std::string*, size_t) const override {
        return nullptr;
    }
};

inline const char* plainTypeID = "test:plain";

// Files "test:plain" for the lifetime of the object.
struct ScopedPlainWorldType {
    ScopedPlainWorldType() { worldTypeRegistry.registerWorldType<PlainWorldType>(plainTypeID); }
    ~ScopedPlainWorldType() { worldTypeRegistry.shutdown(); }
};

struct HeaderFields {
    Version version = Version::ofThisBuild;
    UniqueID id;
    uint32_t flags = 0;
    uint8_t avatar = 0;
    std::string typeID = plainTypeID;
    std::vector<uint8_t> settings = {42, 0, 0, 0};
    std::vector<std::string> blockTable = {"main:air", "main:stone"};
};

// The bytes of "windex.dat" with the given fields, written field by field.
inline std::vector<uint8_t> makeHeader(const HeaderFields& fields) {
    std::vector<uint8_t> bytes = {'K', 'M', 'R', 'N', 'W', fields.version.major, fields.version.minor,
                                  fields.version.patch};
    bytes.insert(bytes.end(), fields.id.bytes, fields.id.bytes + 16);
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(fields.flags >> (8 * k)));
    bytes.push_back(fields.avatar);
    bytes.insert(bytes.end(), fields.typeID.begin(), fields.typeID.end());
    bytes.push_back(0);
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(fields.settings.size() >> (8 * k)));
    bytes.insert(bytes.end(), fields.settings.begin(), fields.settings.end());
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(fields.blockTable.size() >> (8 * k)));
    for (const std::string& name : fields.blockTable) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    return bytes;
}

// A world file at the path holding the header of the fields and the other
// entries; false when the store could not be written.
inline bool writeWorldFile(const std::string& path, const HeaderFields& fields,
                           std::map<std::string, std::vector<uint8_t>> entries = {}) {
    AtomicDataStore store;
    if (!store.create(path)) return false;
    entries["windex.dat"] = makeHeader(fields);
    return store.update(entries, 0).empty();
}

inline UniqueID idOfBytes(uint8_t first) {
    UniqueID id;
    for (int k = 0; k < 16; ++k) id.bytes[k] = static_cast<uint8_t>(first + k);
    return id;
}

} // namespace testutil
