#pragma once

#include "platform/SoundOutput.h"

#include <QSet>
#include <QStringList>

// Records what it is asked to play: "load <path>", "play <file name>",
// "tone <frames>". Every file loads unless the test said it fails to decode.
class FakeSoundOutput final : public SoundOutput
{
public:
    void failToDecode(const QString& filePath) { m_undecodable.insert(filePath); }

    const QStringList& events() const { return m_events; }
    void clearEvents() { m_events.clear(); }
    // The samples of every tone asked for, oldest first.
    const std::vector<std::vector<float>>& tones() const { return m_tones; }

    std::unique_ptr<SoundClip> loadClip(const QString& filePath) override;
    void playTone(std::vector<float> samples, int sampleRate) override;

private:
    class Clip;

    QSet<QString> m_undecodable;
    QStringList m_events;
    std::vector<std::vector<float>> m_tones;
};
