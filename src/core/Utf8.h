#pragma once
// UTF-8 helpers for text fields, the font renderer and the emoji picker.
#include <cstddef>
#include <cstdint>
#include <string>

std::string utf8char(uint64_t codePoint);
bool utf8isEmoji(uint64_t codePoint);
// Moves the byte position by count code points, never beyond the text.
void utf8move(const std::string& text, size_t& position, int count);
// Decodes the code point at the position (inside the text) and advances past
// it; a broken sequence gives U+FFFD and advances one byte.
uint64_t utf8read(const std::string& text, size_t& position);
