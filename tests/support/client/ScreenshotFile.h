#pragma once
// The screenshots the client saves, read for window tests that take dozens of them: 8-bit RGBA PNG
// files, non-interlaced, as the client writes them, inflated by the engine's zlib codec into buffers
// kept for the next one. Anything else is read as Bitmap::fromFile reads it.
#include <optional>
#include <string>

#include "core/Bitmap.h"

namespace testutil {

// The image of the file, as Bitmap::fromFile gives it; nothing when the file is missing or damaged.
std::optional<Bitmap> readScreenshot(const std::string& path);

} // namespace testutil
