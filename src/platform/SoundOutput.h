#pragma once

#include <QString>

#include <memory>
#include <vector>

// A sound file loaded once and kept ready to play.
class SoundClip
{
public:
    enum class Status {
        Loading,
        Ready,
        Failed, // the file could not be read or decoded: playing it stays silent
    };

    virtual ~SoundClip() = default;

    virtual Status status() const = 0;
    // Plays from the beginning, cutting off a play of this clip still going on.
    // A clip still loading plays as soon as it is ready.
    virtual void playFromStart() = 0;
};

// The app's own sounds on the default output. Playing never reports errors: a
// sound that cannot be played is silent.
class SoundOutput
{
public:
    virtual ~SoundOutput() = default;

    // Nothing when the file cannot be opened at all; decoding may still fail
    // later, which the clip's status tells.
    virtual std::unique_ptr<SoundClip> loadClip(const QString& filePath) = 0;
    // Mono samples, full scale 1.0. Interrupts a tone still playing.
    virtual void playTone(std::vector<float> samples, int sampleRate) = 0;
};
