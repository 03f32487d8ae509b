#pragma once
// The freedesktop.org Trash of the user's data folder
// ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash).
#include <optional>
#include <string>

namespace platform {
// Moves a file or folder into the trash's files/ folder under a name that is
// unique there, with an info/<name>.trashinfo that records where it came from
// and when, so it can be restored. Empty on success, else a text for the user.
// Items on another file system than the trash are refused, not copied.
std::optional<std::string> trashItem(const std::string& path);
} // namespace platform
