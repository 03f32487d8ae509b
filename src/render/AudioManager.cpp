#include "render/AudioManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "core/Log.h"
#include "core/Settings.h"

void* AudioManager::device = nullptr;
void* AudioManager::context = nullptr;
bool AudioManager::audioEnabled = false;

void AudioManager::init() {
    ALCdevice* openedDevice = alcOpenDevice(nullptr);
    if (!openedDevice) {
        Log::error("alcOpenDevice failed: audio will be disabled");
        return;
    }
    device = openedDevice;
    ALCcontext* createdContext = alcCreateContext(openedDevice, nullptr);
    if (!createdContext) {
        Log::error("alcCreateContext failed: audio will be disabled");
        return;
    }
    context = createdContext;
    if (!alcMakeContextCurrent(createdContext)) {
        Log::error("alcMakeContextCurrent failed: audio will be disabled");
        return;
    }
    Log::info("Audio manager initialized.");
    audioEnabled = true;
}

void AudioManager::update() {
    if (audioEnabled) alListenerf(AL_GAIN, static_cast<float>(settings.masterVolume) / 100.0f);
}

void AudioManager::shutdown() {
    if (context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context));
        context = nullptr;
    }
    if (device) {
        alcCloseDevice(static_cast<ALCdevice*>(device));
        device = nullptr;
    }
    audioEnabled = false;
}
