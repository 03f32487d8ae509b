#pragma once
// The icon a world was given at creation, stored as one byte in its header.
#include <cstdint>
#include <vector>

#include "serial/SerialCodec.h"

enum class WorldAvatar : uint8_t {};

template <>
struct SerialCodec<WorldAvatar> : PlainSerialCodec<WorldAvatar, 1> {};

// Every avatar a new world may be given, 0 to 15 in ascending order.
extern const std::vector<WorldAvatar> worldAvatarList;
