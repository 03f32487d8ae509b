#pragma once
// The audio device and context of the client, and the listener's volume.

class AudioManager {
public:
    // Opens the default device; audio stays off when that fails.
    static void init();
    // Once per pass of the client loop: applies the master volume.
    static void update();
    static void shutdown();

    static bool isEnabled() { return audioEnabled; }

private:
    static void* device;  // ALCdevice
    static void* context; // ALCcontext
    static bool audioEnabled;
};
