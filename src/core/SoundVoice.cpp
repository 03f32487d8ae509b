/*
 * Passes a sound and a position on to a voice that is opened on first need. Until then setPosition
 * only stores the position, which setSound gives a new voice before its sound.
 */
#include "core/SoundVoice.h"

#include "core/ISoundOutput.h"
#include "core/ISoundVoice.h"
#include "core/Sound.h"

SoundVoice::SoundVoice() : sound(&Sound::NONE) {}

// Defined here because deleting the voice needs the full ISoundVoice type, which the header only
// declares.
SoundVoice::~SoundVoice() = default;

void SoundVoice::setSound(const Sound& newSound) {
    // Only the address is kept, so the sound must outlive its use here.
    sound = &newSound;
    if (!voice && !newSound.isNone())
        if (ISoundOutput* output = Sound::getOutput()) {
            voice = output->openVoice();
            if (voice) voice->setPosition(position);
        }
    if (voice) voice->setSound(newSound);
}

void SoundVoice::setPosition(glm::vec3 newPosition) {
    position = newPosition;
    if (voice) voice->setPosition(newPosition);
}
