#pragma once
// Small services of the operating system: the trash, the console password
// prompt and the check of a new world's name.
#include <optional>
#include <string>

// Moves a file or folder into the desktop's trash. Empty on success, else the
// text of the failure (shown as "Failed to move to trash: $+"). Never throws.
std::optional<std::string> moveToTrash(const std::string& path);

// Asks for a password on the console without echo: a star per character,
// backspace (or DEL) erases the last one, Enter (CR or LF) ends the entry.
// When standard input is not a terminal, one line is read instead.
std::string inputPassword(const std::string& prompt);

// Empty if `name` may name a new world file "worlds/<name>.kelmorvane", else
// the message to show. The name never leads out of the folder: separators,
// "." and ".." are refused. It is taken when any entry of the folder has its
// file name ignoring ASCII case (the world must stay apart from the others
// when copied to a file system that ignores case), and also when the folder
// cannot be read. Never throws.
std::string getWorldNameError(const std::string& name);
