#pragma once
// Services only the graphical client has, reached from code the server and the
// developer tool share. The client fills them in when its session is
// constructed; elsewhere they stay empty and the callers skip them.

class ILightingStage;

struct ClientServices {
    // The start-up step that initialises the encyclopedia.
    void (*initEncyclopedia)() = nullptr;
    // The lighting stage of the in-game world screen while it is the current
    // screen; null otherwise.
    ILightingStage* (*worldLighting)() = nullptr;
};

extern ClientServices clientServices;
