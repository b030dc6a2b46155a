/*
 * Checks ProductSound from two sides: the samples it synthesises for the error tone and the calls
 * it makes on a sound output. The tone checks work on the raw samples: their number, the strength
 * of two notes in three time windows, and the silence at the end. The file checks point a
 * ProductSound at a fresh temporary folder and compare the event list of a FakeSoundOutput with
 * the loads and plays expected. Order matters there: files and decode failures are set up before
 * the call under test, and events left by the preparation are cleared first.
 */
#include "TestMain.h"
#include "dictation/ProductSound.h"
#include "platform/fake/FakeSoundOutput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

constexpr double rate = ProductSound::toneSampleRate;

// Amplitude of one frequency within [from, to) seconds, through a Hann window so the other
// note's energy does not leak in.
double amplitudeAt(const std::vector<float>& samples, double from, double to, double frequency)
{
    // Rounding the start up and the end down keeps the window inside [from, to). The subtraction
    // is unsigned and the weight divides by count - 1, so the range has to span at least two
    // samples.
    const auto first = std::size_t(std::ceil(from * rate));
    const auto count = std::size_t(to * rate) - first;
    double re = 0.0;
    double im = 0.0;
    double weights = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        // Rises from 0 at the first sample to 1 in the middle and falls back to 0 at the last one.
        const double weight = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(k) / double(count - 1));
        // Counting from the start of the tone rather than of the window only turns the phase,
        // which hypot removes again.
        const double phase = 2.0 * std::numbers::pi * frequency * double(first + k) / rate;
        re += weight * samples[first + k] * std::cos(phase);
        im += weight * samples[first + k] * std::sin(phase);
        weights += weight;
    }
    // Correlating a sine of amplitude A with its own frequency gives A / 2 times the summed
    // weights, hence the factor 2.
    return 2.0 * std::hypot(re, im) / weights;
}

// The four bytes are no playable sound; the tests here only need the file to exist, since a
// FakeSoundOutput receives the load.
bool writeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}

} // namespace

class TestProductSound : public QObject
{
    Q_OBJECT

private slots:
    void errorToneLength();
    void errorToneNotes_data();
    void errorToneNotes();
    void errorToneEndsInSilence();
    void missingSoundsAreSilentUntilTheyAppear_data();
    void missingSoundsAreSilentUntilTheyAppear();
    void undecodableSoundIsSilentAndTriedAgain();
    void secondPlayRestartsTheLoadedSound();
    void secondErrorToneIsPlayedAtOnce();
};

void TestProductSound::errorToneLength()
{
    const std::vector<float> tone = ProductSound::synthesise(ProductSound::errorTone());
    QCOMPARE(tone.size(), std::size_t(16757));
    QCOMPARE(tone.front(), 0.0f);
}

void TestProductSound::errorToneNotes_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("hasA4"); // 440 Hz
    QTest::addColumn<bool>("hasF4"); // 349.23 Hz

    QTest::newRow("first note alone") << 0.0 << 0.09 << true << false;
    QTest::newRow("both notes") << 0.09 << 0.18 << true << true;
    QTest::newRow("second note alone") << 0.18 << 0.34 << false << true;
}

void TestProductSound::errorToneNotes()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, hasA4);
    QFETCH(bool, hasF4);

    // Heard notes measure above 0.007 in these windows; leakage stays below 0.0001.
    constexpr double heard = 0.005;
    constexpr double silent = 0.0005;
    const std::vector<float> tone = ProductSound::synthesise(ProductSound::errorTone());
    const double a4 = amplitudeAt(tone, from, to, 440.0);
    const double f4 = amplitudeAt(tone, from, to, 349.23);
    QVERIFY2(hasA4 ? a4 > heard : a4 < silent, qPrintable(u"440 Hz at %1"_s.arg(a4)));
    QVERIFY2(hasF4 ? f4 > heard : f4 < silent, qPrintable(u"349.23 Hz at %1"_s.arg(f4)));
}

// The notes have to stop at 0.34 s while samples go on to the end of the tone, and those must be
// exactly zero, not just quiet.
void TestProductSound::errorToneEndsInSilence()
{
    const std::vector<float> tone = ProductSound::synthesise(ProductSound::errorTone());
    for (auto i = std::size_t(std::ceil(0.34 * rate)); i < tone.size(); ++i) {
        QCOMPARE(tone[i], 0.0f);
    }
    // ... and the notes really sound up to there.
    QVERIFY(std::abs(tone[std::size_t(0.33 * rate)]) > 0.0f);
}

// The names in "present" have no extension because the test adds it; those in "loadedLater" are
// full file names, in the order the second preload is expected to load them.
void TestProductSound::missingSoundsAreSilentUntilTheyAppear_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("loadedLater");

    QTest::newRow("no Sounds folder") << QStringList()
                                      << QStringList {u"start-recording.wav"_s, u"end-recording.wav"_s};
    QTest::newRow("one file missing") << QStringList {u"start-recording"_s} << QStringList {u"end-recording.wav"_s};
}

void TestProductSound::missingSoundsAreSilentUntilTheyAppear()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, loadedLater);

    QTemporaryDir resources;
    QVERIFY(resources.isValid());
    const QString sounds = resources.filePath(u"Sounds"_s);
    // With no file present the folder is left out too, which is what the first row is about.
    if (!present.isEmpty()) {
        QVERIFY(QDir().mkdir(sounds));
    }
    for (const QString& name : std::as_const(present)) {
        QVERIFY(writeFile(sounds + u'/' + name + u".wav"_s));
    }
    FakeSoundOutput output;
    ProductSound sound(resources.path(), output);

    sound.preload();
    sound.playFile(ProductSound::endRecording);
    // Filtered by name because in the second row preload has already loaded start-recording, and
    // that event is legitimate.
    QCOMPARE(output.events().filter(u"end-recording"_s), QStringList());
    output.clearEvents();

    // Unlike mkdir, mkpath also succeeds when the folder is already there, as it is in the second
    // row.
    QVERIFY(QDir().mkpath(sounds));
    QVERIFY(writeFile(sounds + u"/start-recording.wav"_s));
    QVERIFY(writeFile(sounds + u"/end-recording.wav"_s));
    sound.preload();
    QStringList loads;
    for (const QString& name : std::as_const(loadedLater)) {
        loads.append(u"load "_s + sounds + u'/' + name);
    }
    // An exact match, so a sound loaded by the first preload must not be loaded again.
    QCOMPARE(output.events(), loads);

    sound.playFile(ProductSound::endRecording);
    QCOMPARE(output.events().constLast(), u"play end-recording.wav"_s);
}

void TestProductSound::undecodableSoundIsSilentAndTriedAgain()
{
    QTemporaryDir resources;
    QVERIFY(QDir(resources.path()).mkdir(u"Sounds"_s));
    const QString path = resources.filePath(u"Sounds/start-recording.wav"_s);
    QVERIFY(writeFile(path));
    FakeSoundOutput output;
    output.failToDecode(path);
    ProductSound sound(resources.path(), output);

    sound.playFile(ProductSound::startRecording);
    sound.playFile(ProductSound::startRecording);
    // Each play tries the load afresh, and no play event follows a failed one.
    QCOMPARE(output.events(), (QStringList {u"load "_s + path, u"load "_s + path}));
}

void TestProductSound::secondPlayRestartsTheLoadedSound()
{
    QTemporaryDir resources;
    QVERIFY(QDir(resources.path()).mkdir(u"Sounds"_s));
    QVERIFY(writeFile(resources.filePath(u"Sounds/start-recording.wav"_s)));
    FakeSoundOutput output;
    ProductSound sound(resources.path(), output);
    sound.preload();
    output.clearEvents();

    sound.playFile(ProductSound::startRecording);
    sound.playFile(ProductSound::startRecording);
    // The events of preload are cleared, so a load here would mean that a play had read the file
    // again.
    QCOMPARE(output.events(), (QStringList {u"play start-recording.wav"_s, u"play start-recording.wav"_s}));
}

void TestProductSound::secondErrorToneIsPlayedAtOnce()
{
    FakeSoundOutput output;
    ProductSound sound(QDir::tempPath(), output);

    sound.playErrorTone();
    sound.playErrorTone();
    QCOMPARE(output.events(), (QStringList {u"tone 16757"_s, u"tone 16757"_s}));
    // Compares the samples themselves, as the events only show that both tones have the same
    // length.
    QCOMPARE(output.tones().front(), output.tones().back());
}

TAMSO_TEST_GUILESS_MAIN(TestProductSound)

#include "TestProductSound.moc"
