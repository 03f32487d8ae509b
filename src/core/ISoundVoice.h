#pragma once
// A voice of the client's audio that one holder keeps for itself and loops
// its sound on, such as a player's digging sound. Opened through
// ISoundOutput::openVoice.
#include <glm/vec3.hpp>

class Sound;

class ISoundVoice {
public:
    virtual ~ISoundVoice() = default;
    // Stops the voice and loops the sound (NONE only stops it); the sound it
    // already plays keeps playing.
    virtual void setSound(const Sound& sound) = 0;
    virtual void setPosition(glm::vec3 position) = 0;
};
