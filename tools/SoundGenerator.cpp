// Writes the app's two recorded cues as 16-bit mono WAV files into the folder
// given as the only argument: "start-recording.wav", a soft rising pair of bell
// notes, and "end-recording.wav", the same pair falling. Run by the build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
// Quiet enough to sit under the user's music, loud enough to be noticed.
constexpr double peakLevel = 0.32;

struct Bell
{
    double frequency; // Hz
    double start; // seconds
    double weight; // relative loudness
};

// A bell-like note: the fundamental with two soft overtones, a 4 ms rise, an exponential
// decay and a 25 ms fade to silence at its end, so nothing clicks.
double bell(const Bell& note, double t)
{
    constexpr double length = 0.24;
    constexpr double rise = 0.004;
    constexpr double decay = 0.085;
    constexpr double fade = 0.025;
    const double u = t - note.start;
    if (u < 0.0 || u > length) {
        return 0.0;
    }
    double envelope = std::min(u / rise, 1.0) * std::exp(-u / decay);
    if (u > length - fade) {
        envelope *= 0.5 * (1.0 + std::cos(std::numbers::pi * (u - (length - fade)) / fade));
    }
    const double phase = 2.0 * std::numbers::pi * note.frequency * u;
    const double tone = std::sin(phase) + 0.22 * std::sin(2.0 * phase) * std::exp(-u / 0.03)
                        + 0.06 * std::sin(3.0 * phase) * std::exp(-u / 0.02);
    return note.weight * envelope * tone;
}

std::vector<int16_t> render(const std::vector<Bell>& notes, double seconds)
{
    std::vector<double> mix(std::size_t(seconds * sampleRate), 0.0);
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double t = double(i) / sampleRate;
        for (const Bell& note : notes) {
            mix[i] += bell(note, t);
        }
    }
    double peak = 0.0;
    for (double sample : mix) {
        peak = std::max(peak, std::abs(sample));
    }
    const double scale = peak > 0.0 ? peakLevel / peak : 0.0;
    std::vector<int16_t> pcm(mix.size());
    std::transform(mix.begin(), mix.end(), pcm.begin(),
                   [scale](double sample) { return int16_t(std::lround(sample * scale * 32767.0)); });
    return pcm;
}

void putLittleEndian(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.put(char((value >> (8 * i)) & 0xff));
    }
}

bool writeWav(const std::filesystem::path& path, const std::vector<int16_t>& pcm)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const uint32_t dataBytes = uint32_t(pcm.size() * sizeof(int16_t));
    out.write("RIFF", 4);
    putLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLittleEndian(out, 16, 4); // format chunk size
    putLittleEndian(out, 1, 2); // PCM
    putLittleEndian(out, 1, 2); // mono
    putLittleEndian(out, sampleRate, 4);
    putLittleEndian(out, sampleRate * 2, 4); // bytes per second
    putLittleEndian(out, 2, 2); // bytes per frame
    putLittleEndian(out, 16, 2); // bits per sample
    out.write("data", 4);
    putLittleEndian(out, dataBytes, 4);
    for (int16_t sample : pcm) {
        putLittleEndian(out, uint16_t(sample), 2);
    }
    return bool(out.flush());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }

    constexpr double e5 = 659.26;
    constexpr double a5 = 880.0;
    constexpr double d5 = 587.33;
    // Rising fourth: attention, we are listening.
    const std::vector<Bell> start {{e5, 0.0, 0.8}, {a5, 0.075, 1.0}};
    // Falling fifth, a little softer: done.
    const std::vector<Bell> end {{a5, 0.0, 0.9}, {d5, 0.085, 0.9}};

    const struct
    {
        const char* name;
        const std::vector<Bell>& notes;
    } sounds[] = {{"start-recording.wav", start}, {"end-recording.wav", end}};
    for (const auto& sound : sounds) {
        if (!writeWav(folder / sound.name, render(sound.notes, 0.34))) {
            std::fprintf(stderr, "cannot write %s\n", (folder / sound.name).c_str());
            return 1;
        }
    }
    return 0;
}
