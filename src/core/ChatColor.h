#pragma once
// The colours of chat lines, which server code writes without the GUI: the
// same values as the GUI palette's error, success, help and command-echo
// colours (red, green, blue).
#include <glm/vec3.hpp>

namespace ChatColor {
inline constexpr glm::vec3 error{0.8f, 0.0f, 0.0f};
inline constexpr glm::vec3 success{0.0f, 0.8f, 0.0f};
inline constexpr glm::vec3 help{0.0f, 0.2f, 0.8f};
inline constexpr glm::vec3 cmdEcho{1.0f, 1.0f, 0.5f};
inline constexpr glm::vec3 plain{1.0f, 1.0f, 1.0f};
} // namespace ChatColor
