// The recording panel's microphone menu against the test PulseAudio server:
// the pipe source is offered and can be chosen, and a server that cannot be
// reached leaves the choice alone.
#include "InMemorySettings.h"
#include "PulseTesting.h"
#include "TestMain.h"
#include "audio/SpeechIoThread.h"
#include "overlay/MicrophoneChoice.h"
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Runs the menu through the PulseAudio directory and connection while the settings stay in memory.
// QtTest calls initTestCase first, and a failure there keeps the other tests from running without
// their environment. Both tests share one I/O thread and one settings store, so a uid saved by the
// first is still there for the second, which saves its own starting value and does not rely on
// that. Each test builds its own connection, directory and menu.
class TestMicrophoneChoiceOnPulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chooseThePipeSource();
    void unreachableServerKeepsTheChoice();

private:
    SpeechIoThread m_speechIo;
    InMemorySettings m_stored;
    InMemoryUserDefaults& m_defaults = m_stored.defaults;
    SettingsStore& m_settings = m_stored.settings;
};

void TestMicrophoneChoiceOnPulse::initTestCase()
{
    const QString missing = PulseTesting::missingEnvironment();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
}

void TestMicrophoneChoiceOnPulse::chooseThePipeSource()
{
    PulseAudioSourceDirectory directory(std::make_shared<PulseConnection>(m_speechIo.thread()));
    MicrophoneChoice choice(AudioDeviceCatalog(directory), m_settings);
    choice.refresh();
    // This local list keeps the iterator found below valid while choose() works on the menu.
    const QList<MicrophoneChoice::Item> items = choice.items();
    QCOMPARE(items.first().name, u"System default"_s);
    const auto pipe = std::find_if(items.cbegin(), items.cend(),
                                   [](const auto& item) { return item.uid == PulseTesting::sourceName(); });
    // Must come before the first use of the iterator, because the end iterator may not be
    // dereferenced.
    QVERIFY(pipe != items.cend());
    QCOMPARE(pipe->name, u"Tamso-Test-Input"_s);

    choice.choose(pipe->uid);
    QCOMPARE(m_defaults.object(u"audio.preferredInputUID"_s), std::optional<DefaultsValue>(PulseTesting::sourceName()));
    QCOMPARE(choice.selectedName(), u"Tamso-Test-Input"_s);
    // Listing again keeps a device that is there.
    choice.refresh();
    QCOMPARE(m_settings.preferredInputUID(), PulseTesting::sourceName());
}

void TestMicrophoneChoiceOnPulse::unreachableServerKeepsTheChoice()
{
    m_settings.setPreferredInputUID(PulseTesting::sourceName());
    const QByteArray server = qgetenv("PULSE_SERVER");
    // Set before the connection is created, so the socket path that does not exist is in place
    // whenever the address is read.
    qputenv("PULSE_SERVER", "unix:/nonexistent/tamso/native");
    // A failing QCOMPARE returns early and the environment belongs to the whole process, so the
    // old value is put back by a guard on scope exit.
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", server); });
    PulseAudioSourceDirectory directory(std::make_shared<PulseConnection>(m_speechIo.thread()));
    MicrophoneChoice choice(AudioDeviceCatalog(directory), m_settings);

    choice.refresh();
    QCOMPARE(m_settings.preferredInputUID(), PulseTesting::sourceName());
    QCOMPARE(m_defaults.object(u"audio.preferredInputUID"_s), std::optional<DefaultsValue>(PulseTesting::sourceName()));
    // The uid survives, but without a listing there is no name to show for it, hence the generic
    // label.
    QCOMPARE(choice.selectedName(), u"Selected microphone"_s);
    QCOMPARE(choice.items().size(), 1);
}

TAMSO_TEST_GUILESS_MAIN(TestMicrophoneChoiceOnPulse)
#include "TestMicrophoneChoiceOnPulse.moc"
