// Sound effects, "sounds/<name>.wav": 16-bit mono PCM at 22050 Hz,
// synthesised from noise and tones so each family has one recognisable voice.
#include <algorithm>
#include <cmath>
#include <functional>

#include "AssetGen.h"
#include "AssetTree.h"
#include "Rng.h"

namespace {

// Converts seconds to sample counts throughout and is written into the WAV header, so pitch and
// length stay right if it changes. The noise would still differ, because it draws one random
// number per sample.
constexpr int Rate = 22050;
constexpr double Pi = 3.14159265358979323846;

using Samples = std::vector<double>;

// The count is cut down to whole samples: 0.05 s is 1102.5 samples and gives 1102. Seconds must
// not be negative, since the value is converted to an unsigned size.
Samples silence(double seconds) { return Samples(static_cast<size_t>(seconds * Rate), 0.0); }

// White noise through a one-pole low-pass; cutoff in Hz.
Samples noise(Rng& rng, double seconds, double cutoff) {
    Samples s = silence(seconds);
    // The weight a is how far y moves towards each new random value. A cutoff of 400 Hz gives
    // about 0.11, a dull rumble, and 8000 Hz about 0.90, nearly raw noise. It stays between 0 and
    // 1 for any positive cutoff, so the filter cannot run away.
    double a = 1.0 - std::exp(-2.0 * Pi * cutoff / Rate), y = 0;
    for (double& v : s) v = y += a * (rng.signedUnit() - y);
    // Low cutoffs average the noise down to a small signal. Dividing by the peak brings each
    // result back to 1, so mix gains mean the same at any cutoff. The tiny starting value avoids
    // dividing by zero.
    double peak = 1e-9;
    for (double v : s) peak = std::max(peak, std::abs(v));
    for (double& v : s) v /= peak;
    return s;
}

// A tone whose frequency glides from f0 to f1; shape 0 sine, 1 square, 2 saw.
Samples tone(double seconds, double f0, double f1, int shape = 0) {
    Samples s = silence(seconds);
    // Phase is counted in cycles and summed sample by sample, so a glide bends the pitch without
    // jumps in the wave. At 880 Hz each sample adds about 0.04, or some 25 samples a cycle.
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / s.size();
        phase += (f0 + (f1 - f0) * t) / Rate;
        double p = phase - std::floor(phase);
        // Square and saw peak at 0.6 and 0.7 rather than 1, which matters when choosing mix gains
        // for them.
        s[i] = shape == 0 ? std::sin(2 * Pi * p) : shape == 1 ? (p < 0.5 ? 0.6 : -0.6) : (2 * p - 1) * 0.7;
    }
    return s;
}

// Attack in seconds, then exponential decay with the given time constant.
Samples envelope(Samples s, double attack, double decay) {
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        // Both branches meet at gain 1 when t equals attack, so there is no step. With attack
        // 0.002 and decay 0.05 the gain is 0.37 at 0.052 s and about 0.02 at 0.2 s. An attack of 0
        // is fine because the division is then not reached, but decay must be above 0.
        double gain = t < attack ? t / attack : std::exp(-(t - attack) / decay);
        s[i] *= gain;
    }
    return s;
}

// Fades both ends over a few milliseconds so that loops and one-shots do not click.
Samples soften(Samples s, double seconds = 0.004) {
    // Capped at half the length so the two ramps never overlap on a short sound. The default 0.004
    // s is 88 samples, and an empty or one-sample input gives 0 and is left as it is.
    size_t n = std::min(s.size() / 2, static_cast<size_t>(seconds * Rate));
    for (size_t i = 0; i < n; ++i) {
        double g = static_cast<double>(i) / n;
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
    return s;
}

// Adds b, scaled by gb and starting offset seconds in, to a at full gain. The result grows to hold
// both: woodKnock adds a 0.2 s thud to itself at 0.14 s and gets about 0.34 s. Sums may pass 1, as
// levels are only settled in generateSounds. The offset must not be negative.
Samples mix(const Samples& a, const Samples& b, double gb = 1.0, double offset = 0.0) {
    size_t off = static_cast<size_t>(offset * Rate);
    Samples out(std::max(a.size(), b.size() + off), 0.0);
    for (size_t i = 0; i < a.size(); ++i) out[i] += a[i];
    for (size_t i = 0; i < b.size(); ++i) out[i + off] += b[i] * gb;
    return out;
}

Samples scaled(Samples s, double gain) {
    for (double& v : s) v *= gain;
    return s;
}

// Amplitude modulation: a machine's throb.
Samples throb(Samples s, double rate, double depth) {
    // The gain swings between 1 and 1 - depth, so a depth of 0.4 moves between 1.0 and 0.6,
    // starting at 0.8.
    for (size_t i = 0; i < s.size(); ++i) s[i] *= 1.0 - depth * 0.5 * (1 + std::sin(2 * Pi * rate * i / Rate));
    return s;
}

std::vector<uint8_t> wav(const Samples& s) {
    // Sized once and written by position: the header is 44 bytes, then 16-bit samples.
    uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
    // The three writers below share the cursor at and do not check bounds, so the fields written
    // must add up to exactly this size.
    std::vector<uint8_t> out(44 + size_t(dataBytes));
    size_t at = 0;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(v >> (8 * i)); };
    auto u16 = [&](uint16_t v) { out[at++] = static_cast<uint8_t>(v); out[at++] = static_cast<uint8_t>(v >> 8); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(t[i]); };
    // The RIFF size leaves out its own first 8 bytes, hence 36 rather than 44. The comma operator
    // runs these calls left to right, which the cursor depends on.
    tag("RIFF"), u32(36 + dataBytes), tag("WAVE");
    // In order: chunk size, PCM format, one channel, sample rate, bytes per second, bytes per
    // sample frame and bits per sample. Going to stereo or another depth means changing the last
    // four together with dataBytes.
    tag("fmt "), u32(16), u16(1), u16(1), u32(Rate), u32(Rate * 2), u16(2), u16(16);
    tag("data"), u32(dataBytes);
    // Clamping comes before the conversion so that loud input flattens instead of wrapping round
    // to the opposite sign. Full scale is 32000, inside the 16-bit limit of 32767.
    for (double v : s) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000))));
    return out;
}

// Families of effects. Each takes a generator seeded from the sound's name,
// so variants (footsteps 1 to 3) differ while staying alike.
Samples step(Rng& rng, double cutoff, double decay) {
    // The cutoff varies by up to a tenth either way, so 1800 lands between 1620 and 1980 Hz.
    return soften(envelope(noise(rng, 0.16, cutoff * (0.9 + 0.2 * rng.unit())), 0.003, decay));
}

Samples crack(Rng& rng, double cutoff, double length) {
    Samples s = envelope(noise(rng, length, cutoff), 0.002, length / 4);
    // Adds four brief, brighter snaps, each starting within the first 60% of the length. For a
    // length of 0.45 they begin before 0.27 s and end inside the main burst, while a very short
    // crack can be lengthened by them.
    for (int i = 0; i < 4; ++i) s = mix(s, envelope(noise(rng, 0.05, cutoff * 2), 0.001, 0.01), 0.6, rng.unit() * length * 0.6);
    return soften(scaled(s, 0.8));
}

Samples thud(Rng& rng, double pitch, double cutoff) {
    // The tone drops to 60% of its pitch, so 180 Hz falls towards 108, under a burst of noise that
    // dies slightly sooner.
    return soften(mix(envelope(tone(0.2, pitch, pitch * 0.6), 0.002, 0.05), envelope(noise(rng, 0.2, cutoff), 0.001, 0.04), 0.7));
}

Samples clink(double pitch, double length) {
    Samples s = envelope(tone(length, pitch, pitch), 0.001, length / 5);
    // A second partial at 2.76 times the pitch is not a harmonic, which gives the metallic ring,
    // and it fades faster than the first. Keep pitch below about 3990 Hz, or this partial passes
    // half the sample rate and folds back as a wrong tone.
    s = mix(s, envelope(tone(length, pitch * 2.76, pitch * 2.76), 0.001, length / 8), 0.4);
    return soften(scaled(s, 0.6));
}

Samples chime(const std::vector<double>& notes, double spacing, double ring) {
    // Room for each start plus a full ring: two notes at 0.08 spacing with a 0.25 ring take 0.41
    // s. Notes overlap whenever ring is longer than spacing.
    Samples s = silence(spacing * notes.size() + ring);
    for (size_t i = 0; i < notes.size(); ++i)
        s = mix(s, envelope(mix(tone(ring, notes[i], notes[i]), tone(ring, notes[i] * 2, notes[i] * 2), 0.3), 0.005, ring / 3),
                0.5, spacing * i);
    return soften(s);
}

// Seamless loops: noise with a body, faded at both ends a little.
Samples machine(Rng& rng, double hum, double cutoff, double throbRate, double seconds = 1.5) {
    // The saw hum peaks near 0.25 and the noise at 0.4, so the noise carries the sound and the hum
    // gives it pitch.
    Samples body = mix(scaled(tone(seconds, hum, hum, 2), 0.35), noise(rng, seconds, cutoff), 0.4);
    return soften(throb(body, throbRate, 0.4), 0.02);
}

// The name is both the output file name and part of the seed, so renaming a recipe also changes
// any randomness in its sound.
struct Recipe {
    const char* name;
    std::function<Samples(Rng&)> make;
};

// The lambdas capture nothing and share no state, so entries can be added or reordered without
// altering the others. Gains matter only relative to each other within a recipe, because the
// finished sound is levelled afterwards.
std::vector<Recipe> recipes() {
    return {
        // Footsteps and falls, by ground.
        {"grassFootsteps1", [](Rng& r) { return step(r, 1800, 0.03); }},
        {"grassFootsteps2", [](Rng& r) { return step(r, 1700, 0.03); }},
        {"grassFootsteps3", [](Rng& r) { return step(r, 1900, 0.03); }},
        {"dustFootsteps1", [](Rng& r) { return step(r, 2600, 0.025); }},
        {"dustFootsteps2", [](Rng& r) { return step(r, 2400, 0.025); }},
        {"dustFootsteps3", [](Rng& r) { return step(r, 2800, 0.025); }},
        {"stoneFootsteps1", [](Rng& r) { return thud(r, 180, 900); }},
        {"stoneFootsteps2", [](Rng& r) { return thud(r, 160, 1000); }},
        {"woodFootsteps1", [](Rng& r) { return thud(r, 220, 600); }},
        {"woodFootsteps2", [](Rng& r) { return thud(r, 240, 600); }},
        {"woodFootsteps3", [](Rng& r) { return thud(r, 200, 650); }},
        {"metalFootsteps1", [](Rng& r) { return mix(thud(r, 300, 1500), clink(880, 0.2), 0.4); }},
        {"glassFootsteps1", [](Rng& r) { return mix(thud(r, 320, 1800), clink(1900, 0.15), 0.3); }},
        {"fallingOnGrass", [](Rng& r) { return scaled(step(r, 1200, 0.08), 1.0); }},
        {"fallOnDust", [](Rng& r) { return step(r, 2000, 0.09); }},
        {"fallingOnMetal", [](Rng& r) { return mix(thud(r, 120, 1200), clink(520, 0.5), 0.6); }},
        {"fallingOnGlass", [](Rng& r) { return mix(thud(r, 140, 1600), clink(1600, 0.4), 0.5); }},
        // Placing and breaking.
        {"placingStone", [](Rng& r) { return thud(r, 140, 1100); }},
        {"placingDust", [](Rng& r) { return step(r, 2200, 0.06); }},
        {"placingGlass", [](Rng& r) { return mix(thud(r, 260, 1500), clink(2100, 0.25), 0.5); }},
        {"placingMetal", [](Rng& r) { return mix(thud(r, 200, 1400), clink(700, 0.35), 0.6); }},
        {"breakingDust", [](Rng& r) { return crack(r, 2500, 0.3); }},
        {"breakingGlass", [](Rng& r) { Samples s = crack(r, 6000, 0.4); for (int i = 0; i < 5; ++i) s = mix(s, clink(1800 + 500 * i, 0.2), 0.3, 0.03 * i); return s; }},
        {"breakingMetal", [](Rng& r) { return mix(crack(r, 3000, 0.35), clink(620, 0.6), 0.7); }},
        {"rockBreak", [](Rng& r) { return crack(r, 1400, 0.45); }},
        {"woodBreak", [](Rng& r) { return mix(crack(r, 900, 0.4), envelope(tone(0.3, 180, 120, 2), 0.002, 0.06), 0.5); }},
        {"logBreak", [](Rng& r) { return mix(crack(r, 800, 0.5), envelope(tone(0.4, 150, 90, 2), 0.002, 0.08), 0.6); }},
        {"leavesBreaking", [](Rng& r) { return crack(r, 4000, 0.35); }},
        {"leavesDigging", [](Rng& r) { return step(r, 3500, 0.05); }},
        {"dirtDigging", [](Rng& r) { return step(r, 1500, 0.06); }},
        {"clay", [](Rng& r) { return soften(mix(envelope(noise(r, 0.2, 700), 0.005, 0.05), envelope(tone(0.2, 110, 80), 0.005, 0.05), 0.5)); }},
        {"woodKnock", [](Rng& r) { Samples a = thud(r, 260, 500); return mix(a, a, 0.8, 0.14); }},
        // Tools.
        {"pickaxe", [](Rng& r) { return mix(clink(1250, 0.25), crack(r, 2000, 0.15), 0.6); }},
        {"axe", [](Rng& r) { return mix(thud(r, 210, 700), crack(r, 1100, 0.15), 0.5); }},
        {"chisel", [](Rng& r) { return mix(clink(2200, 0.15), crack(r, 3000, 0.1), 0.4); }},
        {"drill", [](Rng& r) { return machine(r, 140, 3000, 30, 1.0); }},
        {"paint", [](Rng& r) { return soften(envelope(noise(r, 0.35, 5000), 0.05, 0.12)); }},
        {"construct", [](Rng& r) { Samples s = thud(r, 180, 900); s = mix(s, clink(900, 0.3), 0.5, 0.08); return mix(s, thud(r, 200, 900), 0.8, 0.2); }},
        // Machines and surroundings (loops).
        {"macerator", [](Rng& r) { return mix(machine(r, 70, 1800, 6), crack(r, 1500, 0.3), 0.3, 0.6); }},
        {"combustion", [](Rng& r) { return machine(r, 55, 600, 3); }},
        {"chemicalReactor", [](Rng& r) { Samples s = machine(r, 90, 1200, 1.5); for (int i = 0; i < 6; ++i) s = mix(s, envelope(tone(0.08, 500 + r.unit() * 700, 900 + r.unit() * 600), 0.005, 0.02), 0.3, 0.2 * i + 0.1); return s; }},
        {"chemicalReactorOverheated", [](Rng& r) { return mix(machine(r, 90, 1500, 8), scaled(tone(1.5, 880, 880, 1), 0.2), 1.0); }},
        {"motor", [](Rng& r) { return machine(r, 110, 900, 12, 1.0); }},
        {"nuclearReactor", [](Rng& r) { return machine(r, 45, 400, 0.7, 2.0); }},
        {"uraniumRefinery", [](Rng& r) { return machine(r, 80, 2200, 2, 1.5); }},
        {"fire", [](Rng& r) { Samples s = scaled(noise(r, 1.5, 900), 0.4); for (int i = 0; i < 14; ++i) s = mix(s, envelope(noise(r, 0.03, 5000), 0.001, 0.006), 0.7, r.unit() * 1.45); return soften(s, 0.02); }},
        {"rain", [](Rng& r) { Samples s = scaled(noise(r, 2.0, 6000), 0.35); for (int i = 0; i < 40; ++i) s = mix(s, envelope(noise(r, 0.02, 8000), 0.001, 0.004), 0.4, r.unit() * 1.95); return soften(s, 0.03); }},
        {"meltdown", [](Rng& r) { Samples s = silence(2.0); for (int i = 0; i < 4; ++i) s = mix(s, envelope(tone(0.45, 700, 500, 1), 0.01, 0.3), 0.5, 0.5 * i); return mix(s, machine(r, 50, 500, 4, 2.0), 0.6); }},
        {"explosion", [](Rng& r) { return soften(mix(envelope(noise(r, 1.6, 400), 0.004, 0.35), envelope(tone(1.0, 70, 30), 0.002, 0.25), 0.8)); }},
        {"incinerate", [](Rng& r) { return soften(envelope(mix(noise(r, 0.7, 1500), tone(0.7, 200, 90, 2), 0.3), 0.02, 0.2)); }},
        {"waterIn", [](Rng& r) { Samples s = envelope(noise(r, 0.5, 1500), 0.02, 0.15); for (int i = 0; i < 4; ++i) s = mix(s, envelope(tone(0.08, 400 + 150 * i, 900 + 150 * i), 0.005, 0.02), 0.4, 0.06 * i); return soften(s); }},
        {"waterOut", [](Rng& r) { Samples s = envelope(noise(r, 0.5, 1300), 0.02, 0.15); for (int i = 0; i < 4; ++i) s = mix(s, envelope(tone(0.08, 900 - 120 * i, 400 - 60 * i), 0.005, 0.02), 0.4, 0.06 * i); return soften(s); }},
        {"oilIn", [](Rng& r) { Samples s = envelope(noise(r, 0.6, 600), 0.03, 0.2); for (int i = 0; i < 3; ++i) s = mix(s, envelope(tone(0.12, 200 + 80 * i, 500 + 80 * i), 0.01, 0.04), 0.5, 0.1 * i); return soften(s); }},
        {"oilOut", [](Rng& r) { Samples s = envelope(noise(r, 0.6, 550), 0.03, 0.2); for (int i = 0; i < 3; ++i) s = mix(s, envelope(tone(0.12, 500 - 80 * i, 200 - 40 * i), 0.01, 0.04), 0.5, 0.1 * i); return soften(s); }},
        // Items and the interface.
        {"collect", [](Rng&) { return chime({880, 1320}, 0.05, 0.15); }},
        {"eat", [](Rng& r) { Samples s = silence(0.5); for (int i = 0; i < 3; ++i) s = mix(s, crack(r, 2500, 0.1), 0.8, 0.15 * i); return s; }},
        {"crateItemDrop", [](Rng& r) { return thud(r, 240, 800); }},
        {"buttonClick", [](Rng& r) { return soften(mix(envelope(tone(0.05, 1600, 1200), 0.001, 0.01), envelope(noise(r, 0.05, 6000), 0.001, 0.004), 0.3)); }},
        {"itemClick", [](Rng&) { return soften(envelope(tone(0.05, 1000, 800), 0.001, 0.012)); }},
        {"select", [](Rng&) { return soften(envelope(tone(0.08, 1200, 1500), 0.002, 0.02)); }},
        {"switchFlip", [](Rng& r) { return soften(mix(envelope(noise(r, 0.06, 4000), 0.001, 0.006), envelope(tone(0.06, 700, 500, 1), 0.001, 0.01), 0.3, 0.02)); }},
        {"pageFlip", [](Rng& r) { return soften(envelope(noise(r, 0.25, 3500), 0.04, 0.05)); }},
        {"accepted", [](Rng&) { return chime({660, 990}, 0.08, 0.25); }},
        {"achievement", [](Rng&) { return chime({523, 659, 784, 1047}, 0.09, 0.5); }},
        {"milestoneCompleted", [](Rng&) { return chime({392, 523, 659, 784, 1047, 1319}, 0.12, 0.9); }},
    };
}

} // namespace

void generateSounds(AssetTree& tree) {
    for (const Recipe& recipe : recipes()) {
        // A fresh generator per recipe keeps one sound's draws from shifting the next. The prefix
        // separates its stream from that of another asset seeded with the bare name.
        Rng rng(std::string("sound:") + recipe.name);
        Samples s = recipe.make(rng);
        double peak = 1e-9;
        for (double v : s) peak = std::max(peak, std::abs(v));
        // Brings the loudest sample to 0.8, stored as 25600: a peak of 1.6 is halved and a quiet
        // sound is raised. This must come before wav, which would otherwise clip mixes above 1.
        tree.writeBytes(std::string("sounds/") + recipe.name + ".wav", wav(scaled(s, 0.8 / peak)));
    }
}
