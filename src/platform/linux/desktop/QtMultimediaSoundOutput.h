#pragma once

#include "platform/Scheduler.h"
#include "platform/SoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>

#include <memory>

class QAudioSink;
class QBuffer;

// Sound files through QSoundEffect, the tone through one QAudioSink of its own,
// both on the default output. Unlike on the other platform, the desktop's
// monitor source hears these sounds: a dictation that mixes in system audio
// also picks them up.
class QtMultimediaSoundOutput final : public QObject, public SoundOutput
{
    Q_OBJECT

public:
    explicit QtMultimediaSoundOutput(Scheduler& scheduler, QObject* parent = nullptr);
    ~QtMultimediaSoundOutput() override;

    std::unique_ptr<SoundClip> loadClip(const QString& filePath) override;
    void playTone(std::vector<float> samples, int sampleRate) override;

private:
    void stopTone();

    Scheduler& m_scheduler;
    std::unique_ptr<ScheduledTask> m_toneEnd;
    std::unique_ptr<QBuffer> m_toneData;
    std::unique_ptr<QAudioSink> m_toneSink;
    QAudioDevice m_toneDevice;
    QAudioFormat m_toneFormat;
};
