#pragma once
#include <string>

namespace platform {
// Replaces a file's contents safely: writes a temporary file in the same
// folder, syncs it, renames it over the old file and syncs the folder.
bool replaceFileContents(const std::string& path, const std::string& contents);
} // namespace platform
