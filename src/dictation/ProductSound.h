#pragma once

#include "platform/SharedInstance.h"

#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

class SoundClip;
class SoundOutput;

// The app's few sounds: the two recorded cues marking the start and the end of a
// dictation or a meeting recording, and the error tone of a dictation that heard
// nothing. Every failure ends in silence.
class ProductSound : public SharedInstance<ProductSound>
{
public:
    struct Note
    {
        double frequency; // Hz
        double offset; // seconds from the start of the tone
        double duration; // seconds
        double gain; // peak amplitude, full scale 1
    };

    static constexpr QStringView startRecording = u"start-recording";
    static constexpr QStringView endRecording = u"end-recording";
    static constexpr int toneSampleRate = 44100;

    static const std::array<Note, 2>& errorTone();
    // One pass, sample by sample: every note rises over 18 ms and falls along a
    // curve to zero at its end; the tone runs 40 ms past its last note.
    static std::vector<float> synthesise(std::span<const Note> notes);

    // `resourceFolder` holds the "Sounds" folder of the WAV files.
    ProductSound(QString resourceFolder, SoundOutput& output);
    ~ProductSound();
    ProductSound(const ProductSound&) = delete;
    ProductSound& operator=(const ProductSound&) = delete;

    // Loads both recorded sounds, so no file is read when a dictation starts.
    void preload();
    // From its beginning, also when it is still playing.
    void playFile(QStringView name);
    void playErrorTone();

private:
    SoundClip* loadFilePlayer(QStringView name);
    void play(std::span<const Note> notes);

    QString m_resourceFolder;
    SoundOutput& m_output;
    std::map<QString, std::unique_ptr<SoundClip>, std::less<>> m_filePlayers;
};
