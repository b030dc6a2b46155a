#pragma once

#include "platform/AudioCaptureBackend.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Records nothing by itself: the test scripts how each start ends and pushes
// audio into the running recordings, the way the sound server's thread would.
class FakeAudioCaptureBackend final : public AudioCaptureBackend
{
public:
    // The source name an output recording is filed under.
    static inline const QString output = QStringLiteral("@output@");

    // What becomes of a recording's start.
    struct Outcome
    {
        // None: it starts. Otherwise it fails with this kind and text.
        std::optional<AudioRecordingError> error;
        // The start stays open until finishStarts().
        bool pending = false;
    };

    // By source name ("" is the default input, `output` the output).
    QHash<QString, Outcome> outcomes;
    // The source of every recording asked for, in order.
    QList<QString> requested;

    std::unique_ptr<AudioRecording> recordSource(const QString& sourceName, AudioRecordingHandler onAudio,
                                                 AudioRecordingEndHandler onEnded) override;
    std::unique_ptr<AudioRecording> recordOutput(AudioRecordingHandler onAudio) override;
    bool excludesOwnAudio() const override { return false; }

    // Lets every pending start of the source finish as scripted.
    void finishStarts(const QString& sourceName);
    // Hands PCM to every running recording of the source; false when none runs.
    bool deliver(const QString& sourceName, const QByteArray& pcm);
    // The server ends every running recording of the source by itself; a
    // source recording tells its end handler, the output recording nothing.
    void end(const QString& sourceName);
    int running(const QString& sourceName) const;

private:
    class Recording;
    struct Channel;

    std::unique_ptr<AudioRecording> record(const QString& sourceName, AudioRecordingHandler onAudio,
                                           AudioRecordingEndHandler onEnded);

    QList<std::shared_ptr<Channel>> m_channels;
};
