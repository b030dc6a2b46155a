/*
 * Turns each request into a line of one event list. Clips write to that same list through a
 * reference to the output that loaded them, so loads, plays and tones keep their relative order,
 * and the output must outlive its clips.
 */
#include "platform/fake/FakeSoundOutput.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

class FakeSoundOutput::Clip final : public SoundClip
{
public:
    Clip(FakeSoundOutput& output, QString fileName, Status status)
        : m_output(output)
        , m_fileName(std::move(fileName))
        , m_status(status)
    {
    }

    Status status() const override { return m_status; }

    void playFromStart() override
    {
        if (m_status != Status::Failed) {
            m_output.m_events.append(u"play "_s + m_fileName);
        }
    }

private:
    FakeSoundOutput& m_output;
    QString m_fileName;
    Status m_status;
};

std::unique_ptr<SoundClip> FakeSoundOutput::loadClip(const QString& filePath)
{
    m_events.append(u"load "_s + filePath);
    // Fixed at load: a later failToDecode() does not change this clip. The path must match exactly
    // as given.
    const auto status = m_undecodable.contains(filePath) ? SoundClip::Status::Failed : SoundClip::Status::Ready;
    return std::make_unique<Clip>(*this, QFileInfo(filePath).fileName(), status);
}

void FakeSoundOutput::playTone(std::vector<float> samples, int sampleRate)
{
    Q_UNUSED(sampleRate);
    // The size is read before the samples are moved away.
    m_events.append(u"tone "_s + QString::number(samples.size()));
    m_tones.push_back(std::move(samples));
}
