#include "platform/linux/desktop/QtMultimediaSoundOutput.h"

#include <QAudioSink>
#include <QBuffer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// More than any output's latency.
constexpr std::chrono::milliseconds toneLatency {500};

class EffectClip final : public SoundClip
{
public:
    explicit EffectClip(const QString& filePath) { m_effect.setSource(QUrl::fromLocalFile(filePath)); }

    Status status() const override
    {
        switch (m_effect.status()) {
        case QSoundEffect::Ready:
            return Status::Ready;
        case QSoundEffect::Error:
            return Status::Failed;
        case QSoundEffect::Null:
        case QSoundEffect::Loading:
            break;
        }
        return Status::Loading;
    }

    void playFromStart() override
    {
        // play() alone would leave a sound that is still playing where it is.
        m_effect.stop();
        m_effect.play();
    }

private:
    QSoundEffect m_effect;
};

QAudioFormat monoFormat(int sampleRate, QAudioFormat::SampleFormat sampleFormat)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(sampleFormat);
    return format;
}

QByteArray floatSamples(const std::vector<float>& samples)
{
    return QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
}

QByteArray int16Samples(const std::vector<float>& samples)
{
    QByteArray bytes(qsizetype(samples.size() * sizeof(int16_t)), Qt::Uninitialized);
    auto* out = reinterpret_cast<int16_t*>(bytes.data());
    for (float sample : samples) {
        *out++ = int16_t(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    }
    return bytes;
}

} // namespace

QtMultimediaSoundOutput::QtMultimediaSoundOutput(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_toneData(std::make_unique<QBuffer>())
{
}

QtMultimediaSoundOutput::~QtMultimediaSoundOutput()
{
    stopTone();
}

std::unique_ptr<SoundClip> QtMultimediaSoundOutput::loadClip(const QString& filePath)
{
    if (!QFileInfo(filePath).isReadable()) {
        return nullptr;
    }
    return std::make_unique<EffectClip>(filePath);
}

void QtMultimediaSoundOutput::playTone(std::vector<float> samples, int sampleRate)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (samples.empty() || sampleRate <= 0 || device.isNull()) {
        return;
    }
    // The tone is made in float; 16-bit only for an output that takes no float.
    QAudioFormat format = monoFormat(sampleRate, QAudioFormat::Float);
    QByteArray pcm;
    if (device.isFormatSupported(format)) {
        pcm = floatSamples(samples);
    } else {
        format = monoFormat(sampleRate, QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            return;
        }
        pcm = int16Samples(samples);
    }

    stopTone();
    // One sink for every tone, made anew only when the default output or the format changed.
    if (!m_toneSink || device != m_toneDevice || format != m_toneFormat) {
        m_toneSink.reset();
        m_toneSink = std::make_unique<QAudioSink>(device, format);
        m_toneDevice = device;
        m_toneFormat = format;
    }
    m_toneData->setData(pcm);
    m_toneData->open(QIODevice::ReadOnly);
    m_toneSink->start(m_toneData.get());

    // The sink takes in the whole tone at once and reports itself idle long before the output
    // has played it; stopping then would cut the tone short. Once it has surely played, let go
    // of the stream, so the output can go idle.
    const auto length = std::chrono::milliseconds(qint64(samples.size()) * 1000 / sampleRate);
    m_toneEnd = m_scheduler.singleShot(length + toneLatency, [this] { stopTone(); });
}

void QtMultimediaSoundOutput::stopTone()
{
    m_toneEnd.reset();
    if (m_toneSink) {
        m_toneSink->stop();
    }
    m_toneData->close();
}
