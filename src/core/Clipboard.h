#pragma once
// Text clipboard access for the text fields (main thread only).
#include <string>

class Clipboard {
public:
    // UTF-8; empty when the clipboard holds no text.
    static std::string get();
    static bool hasText();
    static void put(const std::string& text);
};
