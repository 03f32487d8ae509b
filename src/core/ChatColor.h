#pragma once
// The colours of chat lines, which server code writes without the GUI: the
// same values as the GUI palette's error, success, help, command-echo,
// positive-stat and progress-done colours.
#include <cstdio>
#include <string>

#include <glm/vec3.hpp>

namespace ChatColor {
inline constexpr glm::vec3 error{0.8f, 0.0f, 0.0f};
inline constexpr glm::vec3 success{0.0f, 0.8f, 0.0f};
inline constexpr glm::vec3 help{0.0f, 0.2f, 0.8f};
inline constexpr glm::vec3 cmdEcho{1.0f, 1.0f, 0.5f};
inline constexpr glm::vec3 plain{1.0f, 1.0f, 1.0f};
inline constexpr glm::vec3 warning{0.8f, 0.8f, 0.03f};
inline constexpr glm::vec3 positiveStat{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 progressDone{0.8f, 0.8f, 0.1f};

// The in-text colour code: the byte 0x07 and "rrggbb", each channel × 255
// truncated, as the GUI text drawer reads it.
inline std::string code(glm::vec3 colour) {
    auto byte = [](float v) { return static_cast<unsigned>(static_cast<int>(v * 255.0f)) & 0xFF; };
    char text[8];
    std::snprintf(text, sizeof text, "\x07%02x%02x%02x", byte(colour.r), byte(colour.g), byte(colour.b));
    return text;
}
} // namespace ChatColor
