// The recording panel's microphone menu: its items, its label, and what a
// listing does to the saved microphone.
#include "InMemorySettings.h"
#include "TestMain.h"
#include "overlay/MicrophoneChoice.h"
#include "platform/fake/FakeAudioSourceDirectory.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the menu against a fake source directory and in-memory settings, so no sound server is
// involved. Each data row saves a uid, hands the fake one listing, calls refresh() once and
// compares the stored uid, the label and the items. A second test follows a single menu through
// listing and choosing and counts the directory queries. Declaring the listing as a metatype lets
// it travel as a column of the data table.
Q_DECLARE_METATYPE(AudioSourceListing)

class TestMicrophoneChoice : public QObject
{
    Q_OBJECT

private slots:
    void refresh_data();
    void refresh();
    void choosing();
};

namespace {

struct MicrophoneChoiceFixture
{
    InMemorySettings stored;
    InMemoryUserDefaults& defaults = stored.defaults;
    SettingsStore& settings = stored.settings;
    FakeAudioSourceDirectory directory;
    // Members are built in declaration order, so the settings and the directory must stand above
    // the menu that is constructed from them.
    MicrophoneChoice choice {AudioDeviceCatalog(directory), settings};
};

// The two microphones are listed in the reverse of the order the rows expect in the menu, and the
// speakers entry, the only one with a true flag, must not be offered at all.
const QList<AudioSourceInfo> twoMicrophones {
    {4, u"usb-headset"_s, u"USB Headset"_s, false, false},
    {2, u"builtin"_s, u"Built-in & Mic"_s, false, false},
    {3, u"speakers.monitor"_s, u"Monitor of Speakers"_s, true, false},
};

} // namespace

void TestMicrophoneChoice::refresh_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<AudioSourceListing>("listing");
    QTest::addColumn<QString>("savedAfter");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("items"); // "name=uid", a "*" before the checked one

    QTest::newRow("system default") << QString() << AudioSourceListing {twoMicrophones, {}} << QString()
                                    << u"System default"_s
                                    << QStringList {u"*System default="_s, u"Built-in & Mic=builtin"_s,
                                                    u"USB Headset=usb-headset"_s};
    QTest::newRow("saved device present")
        << u"usb-headset"_s << AudioSourceListing {twoMicrophones, {}} << u"usb-headset"_s << u"USB Headset"_s
        << QStringList {u"System default="_s, u"Built-in & Mic=builtin"_s, u"*USB Headset=usb-headset"_s};
    // A listing that succeeds without the saved uid clears it: "bluetooth" becomes an empty string
    // and the check mark moves to the system default.
    QTest::newRow("saved device gone from a listing")
        << u"bluetooth"_s << AudioSourceListing {twoMicrophones, {}} << QString() << u"System default"_s
        << QStringList {u"*System default="_s, u"Built-in & Mic=builtin"_s, u"USB Headset=usb-headset"_s};
    QTest::newRow("server without sources") << u"bluetooth"_s << AudioSourceListing {} << QString()
                                            << u"System default"_s << QStringList {u"*System default="_s};
    // The sound server could not be asked: nothing is known to be gone.
    QTest::newRow("listing failed") << u"usb-headset"_s << AudioSourceListing::failure() << u"usb-headset"_s
                                    << u"Selected microphone"_s << QStringList {u"System default="_s};
    QTest::newRow("listing failed, default") << QString() << AudioSourceListing::failure() << QString()
                                             << u"System default"_s << QStringList {u"*System default="_s};
}

void TestMicrophoneChoice::refresh()
{
    QFETCH(QString, saved);
    QFETCH(AudioSourceListing, listing);
    QFETCH(QString, savedAfter);
    QFETCH(QString, label);
    QFETCH(QStringList, items);
    MicrophoneChoiceFixture f;
    f.settings.setPreferredInputUID(saved);
    f.directory.listing = listing;

    f.choice.refresh();
    QCOMPARE(f.settings.preferredInputUID(), savedAfter);
    // For the system default this expects a stored empty string, not a missing key.
    QCOMPARE(f.defaults.object(u"audio.preferredInputUID"_s), std::optional<DefaultsValue>(savedAfter));
    QCOMPARE(f.choice.selectedName(), label);
    // Flattens each item into the form of the items column, so one comparison covers order, check
    // mark, name and uid; a checked default becomes "*System default=".
    QStringList shown;
    for (const MicrophoneChoice::Item& item : f.choice.items())
        shown.append((item.checked ? u"*"_s : QString()) + item.name + u'=' + item.uid);
    QCOMPARE(shown, items);
}

void TestMicrophoneChoice::choosing()
{
    MicrophoneChoiceFixture f;
    f.directory.listing = {twoMicrophones, {}};
    // Nothing is listed before the first refresh: the saved name is not known yet.
    f.settings.setPreferredInputUID(u"builtin"_s);
    QCOMPARE(f.choice.selectedName(), u"Selected microphone"_s);
    QCOMPARE(f.directory.queries, 0);
    f.choice.refresh();
    QCOMPARE(f.choice.selectedName(), u"Built-in & Mic"_s);

    // Choosing must take the new label from the list already fetched: the query count is still 1
    // at the end, from the one refresh above.
    f.choice.choose(u"usb-headset"_s);
    QCOMPARE(f.defaults.object(u"audio.preferredInputUID"_s), std::optional<DefaultsValue>(u"usb-headset"_s));
    QCOMPARE(f.choice.selectedName(), u"USB Headset"_s);
    f.choice.choose(QString());
    QCOMPARE(f.choice.selectedName(), u"System default"_s);
    QCOMPARE(f.directory.queries, 1);
}

TAMSO_TEST_GUILESS_MAIN(TestMicrophoneChoice)
#include "TestMicrophoneChoice.moc"
