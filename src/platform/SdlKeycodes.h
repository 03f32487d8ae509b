#pragma once
// The SDL key codes the widgets and screens react to, as the values key events carry.
#include <cstdint>

inline constexpr uint32_t KeyBackspace = 8;
inline constexpr uint32_t KeyTab = 9;
inline constexpr uint32_t KeyReturn = 13;
inline constexpr uint32_t KeyEscape = 27;
inline constexpr uint32_t KeySpace = 32;
inline constexpr uint32_t KeyA = 97;
inline constexpr uint32_t KeyC = 99;
inline constexpr uint32_t KeyV = 118;
inline constexpr uint32_t KeyX = 120;
inline constexpr uint32_t KeyF11 = 0x40000044;
inline constexpr uint32_t KeyRight = 0x4000004F;
inline constexpr uint32_t KeyLeft = 0x40000050;
inline constexpr uint32_t KeyDown = 0x40000051;
inline constexpr uint32_t KeyUp = 0x40000052;
inline constexpr uint32_t KeyKeypadEnter = 0x40000058;
inline constexpr uint32_t KeyLeftShift = 0x400000E1;
inline constexpr uint32_t KeyRightShift = 0x400000E5;
