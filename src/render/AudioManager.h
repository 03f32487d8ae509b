#pragma once
// The audio device and context of the client, the listener and its volume.
#include <glm/vec3.hpp>

class AudioManager {
public:
    // Opens the default device and makes it the sounds' output; audio stays
    // off when that fails: sounds are then only filed by name and play nothing.
    static void init();
    // Once per pass of the client loop: applies the master volume.
    static void update();
    // The camera: position, velocity, view direction and up vector.
    static void updateListener(glm::vec3 position, glm::vec3 velocity, glm::vec3 forward, glm::vec3 up);
    static void shutdown();

    static bool isEnabled() { return audioEnabled; }

private:
    static void* device;  // ALCdevice
    static void* context; // ALCcontext
    static bool audioEnabled;
};
