/*
 * Wraps the trash call so that exceptions become error texts, reads a password from a terminal or
 * a pipe, and checks a new world's name against the "worlds" folder. The three functions share no
 * state.
 */
#include "core/SystemUtils.h"

#include <filesystem>
#include <iostream>

#include "core/Format.h"
#include "platform/RawConsoleInput.h"
#include "platform/Trash.h"

std::optional<std::string> moveToTrash(const std::string& path) {
    try {
        return platform::trashItem(path);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

std::string inputPassword(const std::string& prompt) {
    std::string password;
    RawConsoleInput input; // echo off before the prompt shows, so nothing typed after it is echoed
    std::cout << prompt << std::flush;
    if (!input.isTerminal()) {
        // A negative value ends the loop too, so input that stops without a newline still gives
        // what was read.
        for (int c = input.readChar(); c >= 0 && c != '\n'; c = input.readChar()) password += static_cast<char>(c);
        // Drops the CR of a CR LF line end, which would otherwise become part of the password.
        if (!password.empty() && password.back() == '\r') password.pop_back();
        std::cout << '\n' << std::flush;
        return password;
    }
    for (int c = input.readChar(); c >= 0 && c != '\r' && c != '\n'; c = input.readChar()) {
        if (c == '\b' || c == 127) {
            if (password.empty()) continue;
            password.pop_back();
            // Steps back over the star, overwrites it with a blank and steps back again.
            std::cout << "\b \b" << std::flush;
        } else {
            password += static_cast<char>(c);
            std::cout << '*' << std::flush;
        }
    }
    std::cout << '\n' << std::flush;
    return password;
}

std::string getWorldNameError(const std::string& name) {
    namespace fs = std::filesystem;
    if (name.empty()) return "Please enter a world name.";
    if (name.find_first_of("/\\") != std::string::npos) return "Slashes are not allowed.";
    if (name == "." || name == "..") return "This name is not allowed.";
    const std::string fileName = formatString("$+.kelmorvane", name);
    // Changes ASCII letters only, so "Home" clashes with an existing "home.kelmorvane" while other
    // letters must match byte for byte.
    auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    const std::string wanted = lower(fileName);
    std::error_code error;
    // symlink_status: a dangling link or a folder counts as taken too.
    const fs::file_type type = fs::symlink_status(fs::path("worlds") / fileName, error).type();
    // Anything but a definite "not found" refuses the name, including a status that could not be
    // read.
    if (type != fs::file_type::not_found) return "Name already in use.";
    // Without the folder there is nothing to clash with. This has to come before the iterator,
    // which would report the absent folder as an error and so refuse the name.
    if (!fs::exists(fs::symlink_status("worlds", error))) return "";
    fs::directory_iterator entries("worlds", error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
        if (lower(entries->path().filename().string()) == wanted) return "Name already in use.";
    if (error) return "Name already in use.";
    return "";
}
