/*
 * Plays WAV cues from cached clips, and an error tone computed from its notes on each call.
 * Preloading and playing share loadFilePlayer, which fills the cache on first use, so preload() is
 * optional and only moves the loading earlier. A file that is missing or fails to load gives null,
 * and playFile then does nothing.
 */
#include "dictation/ProductSound.h"

#include "platform/SoundOutput.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

constexpr double attackSeconds = 0.018;
constexpr double releaseCurve = 1.8;
constexpr double tailSeconds = 0.04;
constexpr double emptyToneSeconds = 0.3;

} // namespace

const std::array<ProductSound::Note, 2>& ProductSound::errorTone()
{
    static constexpr std::array<Note, 2> notes {{
        {440.0, 0.0, 0.18, 0.08},
        {349.23, 0.09, 0.25, 0.075},
    }};
    return notes;
}

std::vector<float> ProductSound::synthesise(std::span<const Note> notes)
{
    double end = emptyToneSeconds;
    if (!notes.empty()) {
        end = notes.front().offset + notes.front().duration;
        // Notes may overlap or come in any order, so the latest end counts: for the error tone,
        // max(0.18, 0.09 + 0.25) = 0.34 s.
        for (const Note& note : notes) {
            end = std::max(end, note.offset + note.duration);
        }
    }
    // With the tail, 0.38 s gives about 16758 samples. The clamp matters because converting a
    // negative double to an unsigned size is undefined.
    const double frames = std::max((end + tailSeconds) * toneSampleRate, 0.0);
    std::vector<float> samples(static_cast<std::size_t>(frames), 0.0f);

    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / toneSampleRate;
        double sum = 0.0;
        for (const Note& note : notes) {
            if (t < note.offset || t > note.offset + note.duration) {
                continue;
            }
            const double u = t - note.offset;
            const double attack = std::min(u / attackSeconds, 1.0);
            // The clamp keeps rounding at the note's end from giving pow a negative base, which
            // with this fractional exponent would yield NaN.
            const double release = std::pow(std::max((note.duration - u) / note.duration, 0.0), releaseCurve);
            // The phase runs from the note's own start, so its sine begins at zero; overlapping
            // notes simply add up.
            sum += attack * release * note.gain * std::sin(2.0 * std::numbers::pi * note.frequency * u);
        }
        samples[i] = float(sum);
    }
    return samples;
}

ProductSound::ProductSound(QString resourceFolder, SoundOutput& output)
    : m_resourceFolder(std::move(resourceFolder))
    , m_output(output)
{
}

ProductSound::~ProductSound() = default;

void ProductSound::preload()
{
    loadFilePlayer(startRecording);
    loadFilePlayer(endRecording);
}

void ProductSound::playFile(QStringView name)
{
    if (SoundClip* clip = loadFilePlayer(name)) {
        clip->playFromStart();
    }
}

void ProductSound::playErrorTone()
{
    play(errorTone());
}

SoundClip* ProductSound::loadFilePlayer(QStringView name)
{
    if (const auto cached = m_filePlayers.find(name); cached != m_filePlayers.end()) {
        if (cached->second->status() != SoundClip::Status::Failed) {
            return cached->second.get();
        }
        // It turned out unreadable once decoded: not kept, so a later call tries again.
        m_filePlayers.erase(cached);
    }

    const QString path = m_resourceFolder + u"/Sounds/"_s + name.toString() + u".wav"_s;
    if (!QFileInfo(path).isFile()) {
        return nullptr;
    }
    std::unique_ptr<SoundClip> clip = m_output.loadClip(path);
    if (!clip || clip->status() == SoundClip::Status::Failed) {
        return nullptr;
    }
    // The map owns the clip; the returned pointer holds until a later call finds it failed and
    // erases it.
    return m_filePlayers.emplace(name.toString(), std::move(clip)).first->second.get();
}

void ProductSound::play(std::span<const Note> notes)
{
    m_output.playTone(synthesise(notes), toneSampleRate);
}
