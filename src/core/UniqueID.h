#pragma once
// A random 128-bit identifier in the layout of a GUID: a 32-bit number and two
// 16-bit numbers (little-endian) followed by 8 bytes.
#include <cstdint>
#include <ostream>
#include <string>

#include "serial/SerialCodec.h"

struct UniqueID {
    uint8_t bytes[16] = {};

    // A new version-4 random identifier from the kernel's random source.
    static UniqueID generate();

    bool operator==(const UniqueID& other) const;
    bool operator!=(const UniqueID& other) const { return !(*this == other); }
};

template<>
struct SerialCodec<UniqueID> : PlainSerialCodec<UniqueID, 16> {};

std::ostream& operator<<(std::ostream& stream, const UniqueID& id);

// The path of a file inside this run's own dump folder "dumps/<id>", created on first use.
std::string getDumpPath(std::string name);
