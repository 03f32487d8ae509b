#pragma once
// Where sounds become audible: the client's audio, installed with
// Sound::setOutput at start-up. Shared code names and plays sounds through
// Sound alone, so a session without audio needs none of this.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

class Sound;
class ISoundVoice;

class ISoundOutput {
public:
    // Uploads decoded samples into a new buffer and answers its name; an
    // unsupported sample layout ends the process. Called on worker threads.
    virtual uint32_t upload(uint16_t channels, uint16_t bitsPerSample, int32_t sampleRate,
                            const std::vector<char>& samples) = 0;
    // Once, heard at the listener without distance attenuation.
    virtual void play(Sound& sound) = 0;
    // Once, at a world position.
    virtual void play(Sound& sound, glm::vec3 position, glm::vec3 velocity, float pitch, float gain) = 0;
    // A looping voice of its own for one holder; null when the output keeps none.
    virtual std::unique_ptr<ISoundVoice> openVoice();

protected:
    ~ISoundOutput() = default;
};
