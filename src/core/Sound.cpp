/*
 * Keeps the named sounds, the table that finds loaded ones by name, and the output they go
 * through. load enters a sound in the table and, if an output is installed, reads its WAV file,
 * checks it with loadHeader and hands the samples to upload, whose result becomes the buffer. The
 * output must therefore be set before load for a sound to get a buffer. Playing reads the atomic
 * output pointer afresh on each call, while the table has a lock of its own.
 */
#include "core/Sound.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <vector>

#include "core/AssetManager.h"
#include "core/ISoundOutput.h"
#include "core/ISoundVoice.h"
#include "core/Log.h"

// The identifier doubles as the text name: axe becomes Sound Sound::axe("axe"), so renaming an
// entry in the list also changes the file load opens, here "sounds/axe.wav".
#define KELMORVANE_DEFINE_SOUND(n) Sound Sound::n(#n);
KELMORVANE_SOUNDS(KELMORVANE_DEFINE_SOUND)
#undef KELMORVANE_DEFINE_SOUND
Sound Sound::NONE;

namespace {

// Not owned: replacing or clearing the pointer deletes nothing, so whoever installs an output must
// keep it alive while sounds may still use it.
std::atomic<ISoundOutput*> output{nullptr};

// Sounds load on worker threads: the table is only touched under the lock.
std::mutex& tableMutex() {
    // Built on the first call, so the lock is ready whatever order the globals of other files are
    // initialised in.
    static std::mutex mutex;
    return mutex;
}
std::unordered_map<std::string, Sound*>& table() {
    static std::unordered_map<std::string, Sound*> sounds;
    return sounds;
}

// Little-endian readers; false at the end of the stream.
bool readBytes(std::istream& in, char* out, size_t n) { return static_cast<bool>(in.read(out, static_cast<std::streamsize>(n))); }
// Puts the value together byte by byte, so the host's byte order does not matter: 44 AC 00 00
// (hex) gives 44100. The top byte is widened to unsigned first, as shifting it as an int could
// reach the sign bit. A short read leaves v untouched.
bool readU32(std::istream& in, uint32_t& v) {
    unsigned char b[4];
    if (!readBytes(in, reinterpret_cast<char*>(b), 4)) return false;
    v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}
bool readU16(std::istream& in, uint16_t& v) {
    unsigned char b[2];
    if (!readBytes(in, reinterpret_cast<char*>(b), 2)) return false;
    v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool fail(const char* text) {
    Log::error(text);
    return false;
}

// Bytes from the read position to the end of the stream.
uint64_t bytesLeft(std::istream& in) {
    // The seek to the end is undone before returning, so callers can go on reading. A stream that
    // has already failed reports a negative position and counts as having 0 bytes left.
    std::streampos here = in.tellg();
    in.seekg(0, std::ios::end);
    std::streampos end = in.tellg();
    in.seekg(here);
    return here < 0 || end < here ? 0 : static_cast<uint64_t>(end - here);
}

} // namespace

void Sound::setOutput(ISoundOutput* newOutput) { output.store(newOutput); }

ISoundOutput* Sound::getOutput() { return output.load(); }

// Opens no voice. SoundVoice::setSound checks for the null, stays silent and asks again at its
// next sound.
std::unique_ptr<ISoundVoice> ISoundOutput::openVoice() { return nullptr; }

// The copy is made before the lock is released, so the caller can walk it while other threads load
// sounds.
std::unordered_map<std::string, Sound*> Sound::soundTable() {
    std::lock_guard lock(tableMutex());
    return table();
}

Sound& Sound::byName(const std::string& soundName) {
    std::lock_guard lock(tableMutex());
    // Uses find, as operator[] would insert a null pointer for every unknown name asked for.
    auto it = table().find(soundName);
    return it == table().end() ? NONE : *it->second;
}

bool Sound::loadHeader(std::istream& in, uint16_t& channels, int32_t& sampleRate, uint16_t& bitsPerSample,
                       int32_t& dataSize) {
    char tag[4];
    uint32_t u32;
    uint16_t u16;
    if (!readBytes(in, tag, 4)) return fail("could not read RIFF");
    if (std::string(tag, 4) != "RIFF") return fail("file is not a valid WAVE file (header doesn't begin with RIFF)");
    if (!readU32(in, u32)) return fail("could not read size of file");
    if (!readBytes(in, tag, 4)) return fail("could not read WAVE");
    if (std::string(tag, 4) != "WAVE") return fail("file is not a valid WAVE file (header doesn't contain WAVE)");
    if (!readBytes(in, tag, 4)) return fail("could not read fmt/0");
    uint32_t formatSize;
    if (!readU32(in, formatSize)) return fail("could not read the fmt chunk size");
    // Exactly 16 bytes of the chunk are read below, and a smaller size would make the unsigned
    // formatSize - 16 wrap to a huge number.
    if (formatSize < 16) {
        Log::error(formatString("size of 'fmt' is too small ($+)", formatSize));
        return false;
    }
    if (!readU16(in, u16)) return fail("could not read PCM");
    if (!readU16(in, channels)) return fail("could not read number of channels");
    if (!readU32(in, u32)) return fail("could not read sample rate");
    sampleRate = static_cast<int32_t>(u32);
    if (!readU32(in, u32)) return fail("could not read (sampleRate * bitsPerSample * channels) / 8");
    if (!readU16(in, u16)) return fail("could not read dafaq");
    if (!readU16(in, bitsPerSample)) return fail("could not read bits per sample");
    if (formatSize - 16 > bytesLeft(in)) {
        Log::error(formatString("the 'fmt' chunk ($+ bytes) runs past the end of the file", formatSize));
        return false;
    }
    // Skips what an extended format chunk adds: with a size of 18, 2 bytes remain after the 16
    // read above.
    in.seekg(formatSize - 16, std::ios::cur);
    for (;;) {
        if (!readBytes(in, tag, 4)) return fail("could not read data chunk header");
        // Chunks whose tag starts with a capital letter, such as "LIST", are optional here and
        // skipped by their size. Any other tag has to be "data", or the file is refused.
        if (tag[0] >= 'A' && tag[0] <= 'Z') {
            uint32_t chunkSize;
            if (!readU32(in, chunkSize)) return fail("error while reading chunks");
            if (chunkSize > bytesLeft(in)) {
                Log::error(formatString("the '$+' chunk ($+ bytes) runs past the end of the file", Log::sanitize(std::string(tag, 4)),
                                        chunkSize));
                return false;
            }
            in.seekg(chunkSize, std::ios::cur);
            continue;
        }
        if (std::string(tag, 4) != "data") {
            Log::error(formatString("file is not a valid WAVE file (encountered '$+' header when expecting 'data')",
                                    Log::sanitize(std::string(tag, 4))));
            return false;
        }
        break;
    }
    if (!readU32(in, u32)) return fail("could not read data size");
    // A size of 0x80000000 or more turns negative here, 0xFFFFFFFF into -1 for instance, and is
    // refused below.
    dataSize = static_cast<int32_t>(u32);
    // The sample bytes are allocated and read next: the count must be what the file holds.
    uint64_t left = bytesLeft(in);
    if (dataSize < 0 || static_cast<uint64_t>(dataSize) > left) {
        Log::error(formatString("the data size ($+ bytes) does not fit the file ($+ bytes left)", dataSize, left));
        return false;
    }
    return true;
}

void Sound::load() {
    Log::info(formatString("Loading sound '$+' ...", name));
    {
        // The lock covers just the insertion, so threads do not wait for each other's file
        // reading. It comes before the output check so that byName also works without an output.
        std::lock_guard lock(tableMutex());
        table()[name] = this;
    }
    ISoundOutput* target = output.load();
    if (!target) return;
    std::string path = assets.resolve(formatString("sounds/$+.wav", name));
    std::ifstream in(path, std::ios::binary);
    if (!in) crash(formatString("Failed to open sound file '$+'", path));
    uint16_t channels = 0, bitsPerSample = 0;
    int32_t sampleRate = 0, dataSize = 0;
    if (!loadHeader(in, channels, sampleRate, bitsPerSample, dataSize)) crash("Failed to load the WAV header!");
    std::vector<char> samples(static_cast<size_t>(dataSize));
    if (!readBytes(in, samples.data(), samples.size())) crash("Failed to read the audio data");
    in.close();
    buffer = target->upload(channels, bitsPerSample, sampleRate, samples);
}

void Sound::play() {
    if (ISoundOutput* target = output.load()) target->play(*this);
}

void Sound::play(glm::vec3 position, glm::vec3 velocity, float pitch, float gain) {
    if (ISoundOutput* target = output.load()) target->play(*this, position, velocity, pitch, gain);
}
