#pragma once
// Services only the graphical client has, reached from code the server and the
// developer tool share. The client fills them in when its session is
// constructed; elsewhere they stay empty and the callers skip them.

struct ClientServices {
    // The start-up step that initialises the encyclopedia.
    void (*initEncyclopedia)() = nullptr;
};

extern ClientServices clientServices;
