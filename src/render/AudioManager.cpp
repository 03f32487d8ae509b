/*
 * Opens the OpenAL device and context, connects the sounds to them, and sets the listener's volume
 * and place. init stores each handle as soon as it has it and switches audio on once all steps
 * have succeeded. shutdown goes by the handles, so it also releases what a partly failed init left
 * open.
 */
#include "render/AudioManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "core/Log.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "render/AudioOutput.h"
#include "render/AudioSource.h"

void* AudioManager::device = nullptr;
void* AudioManager::context = nullptr;
bool AudioManager::audioEnabled = false;

namespace {
AudioOutput output;
}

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
    Sound::setOutput(&output);
}

void AudioManager::update() {
    // The setting is a percentage: 50 gives a gain of 0.5.
    if (audioEnabled) alListenerf(AL_GAIN, static_cast<float>(settings.masterVolume) / 100.0f);
}

void AudioManager::updateListener(glm::vec3 position, glm::vec3 velocity, glm::vec3 forward, glm::vec3 up) {
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    alListener3f(AL_VELOCITY, velocity.x, velocity.y, velocity.z);
    // OpenAL takes both vectors in one array, the view direction first and then up.
    const float orientation[6] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void AudioManager::shutdown() {
    // The output is taken from the sounds first, then the pooled sources are deleted while their
    // context still exists; context and device follow in that order.
    Sound::setOutput(nullptr);
    if (context) AudioSource::clearPool();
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
