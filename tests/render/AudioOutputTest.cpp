// Buffer formats, and loading and playback through the pooled sources on
// OpenAL Soft's null backend.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/Settings.h"
#include "core/Sound.h"
#include "render/AudioManager.h"
#include "render/AudioOutput.h"
#include "render/AudioSource.h"
#include "support/AssetFixture.h"
#include "support/WavBytes.h"

namespace audio_output_test {

using namespace testutil::wavbytes;

// A combination of channels and bits that has no format gives 0, which callers can test for.
TEST(AudioOutputTest, BufferFormats) {
    EXPECT_EQ(AudioOutput::bufferFormat(1, 8), AL_FORMAT_MONO8);
    EXPECT_EQ(AudioOutput::bufferFormat(1, 16), AL_FORMAT_MONO16);
    EXPECT_EQ(AudioOutput::bufferFormat(2, 8), AL_FORMAT_STEREO8);
    EXPECT_EQ(AudioOutput::bufferFormat(2, 16), AL_FORMAT_STEREO16);
    EXPECT_EQ(AudioOutput::bufferFormat(1, 24), 0);
    EXPECT_EQ(AudioOutput::bufferFormat(3, 16), 0);
}

TEST(AudioOutputTest, UnsupportedLayoutsEndLoading) {
    AudioOutput output;
    // Sound keeps this pointer beyond the call, so it is reset at the end of the test, before the
    // local output goes out of scope.
    Sound::setOutput(&output);
    struct Case {
        const char* what;
        // The 30 data bytes are whole frames in both cases, 10 frames of 3 bytes and 5 frames of 6
        // bytes, so the layout is the only thing left to refuse.
        std::string bytes;
        const char* message;
    } cases[] = {
        {"24-bit", wav(1, 24, std::string(30, 'x')), "Unsupported audio format (channels=1, bitsPerSample=24)"},
        {"three channels", wav(3, 16, std::string(30, 'x')), "Unsupported audio format (channels=3, bitsPerSample=16)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::AssetFixture fixture;
        fixture.text("sounds/broken.wav", c.bytes);
        std::string log = testutil::crashLogOf([] {
            Sound broken("broken");
            broken.load();
        });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    Sound::setOutput(nullptr);
}

// Playback on the null backend: sources play for the length of their sound.
class PlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Has to be set before init() opens the device, since OpenAL Soft picks its backend from
        // this variable. The null backend needs no sound hardware but still lets time pass for
        // playing sources.
        setenv("ALSOFT_DRIVERS", "null", 1);
        AudioManager::init();
    }
    static void TearDownTestSuite() { AudioManager::shutdown(); }

    // Waits until no pooled source plays (a few seconds at most).
    static bool poolQuiet() {
        // The steady clock is not affected by changes to the system time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            bool playing = false;
            for (const AudioSource& s : AudioSource::getPool()) playing |= s.isPlaying();
            if (!playing) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(PlaybackTest, OneShotSoundsReusePooledSources) {
    ASSERT_TRUE(AudioManager::isEnabled());
    testutil::AssetFixture fixture;
    // 2205 samples of 2 bytes; at 0.1 s that makes 22050 samples a second.
    fixture.text("sounds/blip.wav", wav(1, 16, std::string(2 * 2205, '\x10'))); // 0.1 s
    Sound blip("blip");
    blip.load();
    EXPECT_NE(blip.getBuffer(), 0u);
    // Compares addresses: a lookup by name gives the loaded object itself, not a copy.
    EXPECT_EQ(&Sound::byName("blip"), &blip);
    EXPECT_TRUE(Sound::byName("neverLoaded").isNone());

    // Without a quiet pool the sounds could land on other sources than the first two, which are
    // examined below.
    ASSERT_TRUE(poolQuiet());
    size_t before = AudioSource::getPool().size();
    blip.play();
    blip.play(glm::vec3(1, 2, 3), glm::vec3(0), 1.0f, 0.5f);
    // The pool may already hold sources from earlier tests. An empty one grows to 2, while one of
    // 3 stays at 3.
    ASSERT_EQ(AudioSource::getPool().size(), std::max<size_t>(before, 2));
    const auto& pool = AudioSource::getPool();
    // The two sounds play at once on two sources.
    int playing = 0;
    for (const AudioSource& s : pool) playing += s.isPlaying();
    EXPECT_EQ(playing, 2);
    // Listener-relative without roll-off, then world-positioned with roll-off 0.5.
    ALint relative[2];
    ALfloat rolloff[2];
    // With all sources idle, the first play() takes pool[0] and the second pool[1].
    for (int i = 0; i < 2; ++i) {
        alGetSourcei(pool[i].getSource(), AL_SOURCE_RELATIVE, &relative[i]);
        alGetSourcef(pool[i].getSource(), AL_ROLLOFF_FACTOR, &rolloff[i]);
    }
    EXPECT_EQ(relative[0], AL_TRUE);
    EXPECT_EQ(rolloff[0], 0.0f);
    EXPECT_EQ(relative[1], AL_FALSE);
    EXPECT_EQ(rolloff[1], 0.5f);

    // Once both have finished the next two reuse them: the pool does not grow.
    ASSERT_TRUE(poolQuiet());
    // Taken while every source is idle, so two more sounds must fit without a new source.
    size_t size = pool.size();
    blip.play();
    blip.play();
    EXPECT_EQ(AudioSource::getPool().size(), size);

    // NONE only stops the borrowed source.
    ASSERT_TRUE(poolQuiet());
    AudioSource& source = AudioSource::borrowFromPool();
    source.setSound(Sound::NONE);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(PlaybackTest, LoopingSourceKeepsPlayingTheSameSound) {
    testutil::AssetFixture fixture;
    // One second leaves ample room after the 150 ms wait below; a loop that wrapped round would
    // reset the offset and spoil the comparisons.
    fixture.text("sounds/hum.wav", wav(1, 16, std::string(2 * 22050, '\x10'))); // 1 s
    fixture.text("sounds/buzz.wav", wav(1, 16, std::string(2 * 22050, '\x20')));
    Sound hum("hum"), buzz("buzz");
    hum.load();
    buzz.load();
    AudioSource loop(true);
    auto offset = [&] {
        ALfloat seconds = 0;
        alGetSourcef(loop.getSource(), AL_SEC_OFFSET, &seconds);
        return seconds;
    };
    loop.setSound(hum);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    float before = offset();
    // The bound is well under 150 ms to allow for a late start, yet high enough to tell a restart
    // from continued play.
    ASSERT_GT(before, 0.05f);
    loop.setSound(hum); // the same sound: not restarted
    // A restart would bring the offset back to about 0, below the earlier value.
    EXPECT_GE(offset(), before);
    loop.setSound(buzz); // another: starts from the beginning
    EXPECT_LT(offset(), before);
    EXPECT_TRUE(loop.isPlaying());
}

TEST_F(PlaybackTest, MasterVolumeSetsTheListenerGain) {
    // The settings are shared by the whole program, so the old volume is put back at the end.
    int previous = settings.masterVolume;
    settings.masterVolume = 35;
    AudioManager::update();
    ALfloat gain = 0;
    alGetListenerf(AL_GAIN, &gain);
    // The setting is a percentage: 35 / 100 = 0.35. An EXPECT carries on after a failure, so the
    // volume is restored in that case too.
    EXPECT_FLOAT_EQ(gain, 0.35f);
    settings.masterVolume = previous;
}

} // namespace audio_output_test
