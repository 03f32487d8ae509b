/*
 * Makes random identifiers, compares and prints them, and uses one to name the dump folder of the
 * run. The text form is the usual 36 characters in groups of 8, 4, 4, 4 and 12 hex digits.
 */
#include "core/UniqueID.h"

#include <cstring>
#include <filesystem>
#include <mutex>

#include "core/Log.h"
#include "platform/Process.h"

UniqueID UniqueID::generate() {
    UniqueID id;
    platform::randomBytes(id.bytes, sizeof id.bytes);
    id.bytes[7] = static_cast<uint8_t>((id.bytes[7] & 0x0F) | 0x40); // version 4 (high nibble of the third group)
    id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return id;
}

bool UniqueID::operator==(const UniqueID& other) const {
    uint64_t a[2], b[2];
    // Copying into whole words compares 8 bytes at a time without relying on the alignment of the
    // byte array.
    std::memcpy(a, bytes, 16);
    std::memcpy(b, other.bytes, 16);
    return a[0] == b[0] && a[1] == b[1];
}

std::ostream& operator<<(std::ostream& stream, const UniqueID& id) {
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    auto put = [&](int index) {
        text += hex[id.bytes[index] >> 4];
        text += hex[id.bytes[index] & 15];
    };
    // The first three groups are stored little-endian, so their bytes are printed in reverse. That
    // puts the high half of byte 7, the version, at the front of the third group.
    for (int i = 3; i >= 0; --i) put(i);
    text += '-';
    put(5), put(4);
    text += '-';
    put(7), put(6);
    text += '-';
    put(8), put(9);
    text += '-';
    for (int i = 10; i < 16; ++i) put(i);
    return stream << text;
}

std::string getDumpPath(std::string name) {
    static std::string folder;
    // The folder is chosen once and kept, so later calls share it. If creating it fails, the error
    // is logged and the path is returned all the same.
    if (folder.empty()) {
        folder = formatString("dumps/$+", UniqueID::generate());
        Log::debug(formatString("Using dump directory: $+", folder));
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) Log::error(formatString("Failed to create the dump folder $+: $+", folder, error.message()));
    }
    return formatString("$+/$+", folder, name);
}
