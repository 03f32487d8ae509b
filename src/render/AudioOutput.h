#pragma once
// The client's sound output through OpenAL: sounds become buffers, and one-
// shot sounds play on sources borrowed from the pool.
#include "core/ISoundOutput.h"

class AudioOutput : public ISoundOutput {
public:
    uint32_t upload(uint16_t channels, uint16_t bitsPerSample, int32_t sampleRate,
                    const std::vector<char>& samples) override;
    void play(Sound& sound) override;
    void play(Sound& sound, glm::vec3 position, glm::vec3 velocity, float pitch, float gain) override;
    // A looping source of its own.
    std::unique_ptr<ISoundVoice> openVoice() override;

    // The buffer format of a sample layout, or 0 when unsupported.
    static int bufferFormat(uint16_t channels, uint16_t bitsPerSample);
};
