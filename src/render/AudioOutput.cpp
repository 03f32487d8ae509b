/*
 * Turns samples into OpenAL buffers and starts sounds on sources. The one-shot play methods borrow
 * a source, set it up and leave it to the pool; openVoice hands the caller a source of its own.
 */
#include "render/AudioOutput.h"

#include <AL/al.h>

#include "core/Log.h"
#include "core/Sound.h"
#include "render/AudioSource.h"

uint32_t AudioOutput::upload(uint16_t channels, uint16_t bitsPerSample, int32_t sampleRate,
                             const std::vector<char>& samples) {
    ALuint created = 0;
    alGenBuffers(1, &created);
    int format = bufferFormat(channels, bitsPerSample);
    // For instance, 24-bit samples match no format, give 0 and end here.
    if (!format) crash(formatString("Unsupported audio format (channels=$+, bitsPerSample=$+)", channels, bitsPerSample));
    alBufferData(created, format, samples.data(), static_cast<ALsizei>(samples.size()), sampleRate);
    return created;
}

void AudioOutput::play(Sound& sound) { AudioSource::borrowFromPool().setSound(sound); }

void AudioOutput::play(Sound& sound, glm::vec3 position, glm::vec3 velocity, float pitch, float gain) {
    AudioSource& source = AudioSource::borrowFromPool();
    source.setPosition(position);
    source.setVelocity(velocity);
    source.setPitch(pitch);
    source.setGain(gain);
    // This comes last, because setSound reads whether a position was set to choose between a place
    // in the world and one at the listener.
    source.setSound(sound);
}

std::unique_ptr<ISoundVoice> AudioOutput::openVoice() { return std::make_unique<AudioSource>(true); }

int AudioOutput::bufferFormat(uint16_t channels, uint16_t bitsPerSample) {
    if (channels == 1 && bitsPerSample == 8) return AL_FORMAT_MONO8;
    if (channels == 1 && bitsPerSample == 16) return AL_FORMAT_MONO16;
    if (channels == 2 && bitsPerSample == 8) return AL_FORMAT_STEREO8;
    if (channels == 2 && bitsPerSample == 16) return AL_FORMAT_STEREO16;
    return 0;
}
