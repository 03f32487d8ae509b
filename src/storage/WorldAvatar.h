#pragma once
// The icon a world was given at creation, stored as one byte in its header.
#include <cstdint>

#include "serial/SerialCodec.h"

enum class WorldAvatar : uint8_t {};

template <>
struct SerialCodec<WorldAvatar> : PlainSerialCodec<WorldAvatar, 1> {};
