#pragma once
// One looping voice its holder keeps, such as a player's digging sound. The
// voice opens on the sound output the first time it has a sound to play;
// without an output (a server, the developer tool) it stays silent and only
// remembers what it was told.
#include <memory>

#include <glm/vec3.hpp>

class ISoundVoice;
class Sound;

class SoundVoice {
public:
    SoundVoice();
    SoundVoice(const SoundVoice&) = delete;
    SoundVoice& operator=(const SoundVoice&) = delete;
    ~SoundVoice();

    // Loops the sound from now on; NONE silences the voice.
    void setSound(const Sound& sound);
    void setPosition(glm::vec3 position);

    const Sound& getSound() const { return *sound; }
    glm::vec3 getPosition() const { return position; }

private:
    std::unique_ptr<ISoundVoice> voice;
    const Sound* sound;
    glm::vec3 position{0.0f};
};
