/*
 * Wraps one OpenAL source per object and keeps a pool of them for one-shot sounds. A borrowed
 * source comes reset, may be given a position, velocity, pitch and gain, and is started by
 * setSound; once it stops playing, a later borrow may take it again.
 */
#include "render/AudioSource.h"

#include <AL/al.h>

#include "core/Sound.h"

std::vector<AudioSource> AudioSource::pool;

AudioSource::AudioSource(bool loop) : sound(&Sound::NONE), looping(loop) {
    ALuint created = 0;
    alGenSources(1, &created);
    source = created;
    reset();
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

AudioSource::AudioSource(AudioSource&& other) noexcept
    : source(other.source), sound(other.sound), looping(other.looping), positioned(false) {
    // The source now belongs to this object; the zero keeps the other's destructor from deleting
    // it. Growing the pool moves its elements this way.
    other.source = 0;
}

AudioSource& AudioSource::operator=(AudioSource&& other) noexcept {
    if (this != &other) {
        if (source) alDeleteSources(1, &source);
        source = other.source;
        sound = other.sound;
        looping = other.looping;
        positioned = false;
        other.source = 0;
    }
    return *this;
}

AudioSource::~AudioSource() {
    if (source) alDeleteSources(1, &source);
}

void AudioSource::reset() {
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    positioned = false;
}

AudioSource& AudioSource::borrowFromPool() {
    for (AudioSource& candidate : pool)
        if (!candidate.isPlaying()) {
            // A source counts as free until it plays, so a borrower has to start its sound before
            // the next borrow, which could otherwise return the same source.
            candidate.reset();
            return candidate;
        }
    pool.emplace_back(false);
    return pool.back();
}

void AudioSource::setSound(const Sound& newSound) {
    if (looping && &newSound == sound) return;
    sound = &newSound;
    // OpenAL refuses a new buffer on a playing source, so it is stopped first.
    alSourceStop(source);
    if (newSound.getBuffer() == 0) return;
    // Without a position the source sits at the listener and does not fade with distance; with one
    // it stands in world coordinates and fades. The choice is made at each start.
    alSourcef(source, AL_ROLLOFF_FACTOR, positioned ? 0.5f : 0.0f);
    alSourcei(source, AL_SOURCE_RELATIVE, positioned ? AL_FALSE : AL_TRUE);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(newSound.getBuffer()));
    alSourcePlay(source);
}

void AudioSource::setPosition(glm::vec3 position) {
    positioned = true;
    alSource3f(source, AL_POSITION, position.x, position.y, position.z);
}

void AudioSource::setVelocity(glm::vec3 velocity) { alSource3f(source, AL_VELOCITY, velocity.x, velocity.y, velocity.z); }
void AudioSource::setPitch(float pitch) { alSourcef(source, AL_PITCH, pitch); }
void AudioSource::setGain(float gain) { alSourcef(source, AL_GAIN, gain); }

bool AudioSource::isPlaying() const {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}
