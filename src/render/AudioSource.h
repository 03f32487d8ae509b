#pragma once
// One audio source. One-shot sounds borrow a source from a pool that grows
// to as many sounds as ever played at once; looping users own theirs.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "core/ISoundVoice.h"

class Sound;

class AudioSource : public ISoundVoice {
public:
    explicit AudioSource(bool looping);
    AudioSource(AudioSource&& other) noexcept;
    AudioSource& operator=(AudioSource&& other) noexcept;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;
    ~AudioSource() override;

    // The first pooled source that is not playing, reset; a new one when all
    // play. The reference is valid until the next borrow.
    static AudioSource& borrowFromPool();
    static const std::vector<AudioSource>& getPool() { return pool; }
    // Deletes the pooled sources; they belong to the audio context, which is
    // about to go.
    static void clearPool() { pool.clear(); }

    // Stops the source and starts the sound (NONE only stops it); a looping
    // source already playing this sound keeps playing.
    void setSound(const Sound& sound) override;
    void setPosition(glm::vec3 position) override;
    void setVelocity(glm::vec3 velocity);
    void setPitch(float pitch);
    void setGain(float gain);
    bool isPlaying() const;

    uint32_t getSource() const { return source; }
    bool isPositioned() const { return positioned; }

private:
    void reset();

    uint32_t source = 0;
    const Sound* sound;
    bool looping;
    bool positioned = false;

    static std::vector<AudioSource> pool;
};
