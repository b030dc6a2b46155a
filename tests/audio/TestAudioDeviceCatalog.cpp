/*
 * Runs the device catalog over a scripted source directory, with no sound server. The tests fix
 * which sources count as inputs, how they are sorted, and that a lookup by UID goes through that
 * same filtered and sorted list. The catalog reads the directory anew on each call, so a test can
 * change the listing under an existing catalog. Each test makes its own directory and shares no
 * state with the others.
 */
#include "TestMain.h"
#include "audio/AudioDeviceCatalog.h"
#include "platform/fake/FakeAudioSourceDirectory.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Table columns are stored as QVariant, which needs the type to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(AudioSourceListing)

class TestAudioDeviceCatalog : public QObject
{
    Q_OBJECT

private slots:
    void sortedByName_data();
    void sortedByName();
    void inputs();
    void deviceID();
    void defaultInputIsRunningSomewhere_data();
    void defaultInputIsRunningSomewhere();
};

namespace {

// The defaults describe an idle microphone, so only monitors and running sources need their flags
// spelled out.
AudioSourceInfo source(quint32 index, const QString& name, const QString& description, bool isMonitor = false,
                       bool isRunning = false)
{
    return AudioSourceInfo {index, name, description, isMonitor, isRunning};
}

} // namespace

void TestAudioDeviceCatalog::sortedByName_data()
{
    QTest::addColumn<QStringList>("names");
    // Positions in `names`, in the expected order; equal names tell apart by position.
    QTest::addColumn<QList<int>>("order");

    QTest::newRow("case is ignored") << QStringList {u"B mic"_s, u"a mic"_s} << QList<int> {1, 0};
    // Compared by character code, "B2" would come before "b" and give 1, 3, 0, 2.
    QTest::newRow("lower before upper of a later letter")
        << QStringList {u"b"_s, u"A"_s, u"c"_s, u"B2"_s} << QList<int> {1, 0, 3, 2};
    QTest::newRow("ties keep server order") << QStringList {u"Mic"_s, u"mic"_s, u"MIC"_s} << QList<int> {0, 1, 2};
    // With the row above, this has equal names in both case orders, so a sort that breaks ties by
    // case fails one of them.
    QTest::newRow("ties keep server order, reversed")
        << QStringList {u"mic"_s, u"Mic"_s, u"Headset"_s} << QList<int> {2, 0, 1};
    QTest::newRow("already sorted") << QStringList {u"Alpha"_s, u"beta"_s, u"Gamma"_s} << QList<int> {0, 1, 2};
    QTest::newRow("empty") << QStringList() << QList<int>();
}

// The device ID carries the position in `names`. After sorting, the IDs alone tell which of
// several equal names went where.
void TestAudioDeviceCatalog::sortedByName()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, order);

    QList<AudioInputDevice> devices;
    for (int i = 0; i < names.size(); ++i) {
        devices.append(AudioInputDevice {quint32(i), u"uid-%1"_s.arg(i), names[i]});
    }
    QList<int> sorted;
    for (const AudioInputDevice& device : AudioDeviceCatalog::sortedByName(devices)) {
        sorted.append(int(device.deviceID));
    }
    QCOMPARE(sorted, order);
}

// Five sources go in and two come out: the monitor and the ones without a name or a description
// are dropped. "built-in" comes before "USB" only because case is ignored; by character code the
// capital U would be first.
void TestAudioDeviceCatalog::inputs()
{
    FakeAudioSourceDirectory directory;
    directory.listing.defaultSourceName = u"usb"_s;
    directory.listing.sources = {
        source(7, u"usb"_s, u"USB Headset"_s),
        source(8, u"speakers.monitor"_s, u"Monitor of Speakers"_s, true, true),
        source(9, u"builtin"_s, u"built-in Microphone"_s),
        source(10, QString(), u"Nameless"_s),
        source(11, u"undescribed"_s, QString()),
    };
    const AudioDeviceCatalog catalog(directory);

    const QList<AudioInputDevice> expected {
        {9, u"builtin"_s, u"built-in Microphone"_s},
        {7, u"usb"_s, u"USB Headset"_s},
    };
    QCOMPARE(catalog.inputs(), expected);
    QCOMPARE(catalog.listInputs(), expected);

    // A server without sources answers an empty list; one that could not be
    // asked answers nothing, which the chosen microphone must survive.
    directory.listing = {};
    QVERIFY(catalog.inputs().isEmpty());
    QCOMPARE(catalog.listInputs(), QList<AudioInputDevice>());
    // inputs() turns the failure into an empty list, so a caller who must tell it from a server
    // without microphones has to use listInputs().
    directory.listing = AudioSourceListing::failure();
    QVERIFY(catalog.inputs().isEmpty());
    QCOMPARE(catalog.listInputs(), std::nullopt);
}

// Two sources share the name "mic". "Alpha" sorts before "Zed", so index 4 is found although the
// server listed index 3 first.
void TestAudioDeviceCatalog::deviceID()
{
    FakeAudioSourceDirectory directory;
    directory.listing.sources = {
        source(3, u"mic"_s, u"Zed"_s),
        source(4, u"mic"_s, u"Alpha"_s),
        source(5, u"out.monitor"_s, u"Monitor"_s, true),
    };
    const AudioDeviceCatalog catalog(directory);

    // The first of the sorted list wins.
    QCOMPARE(catalog.deviceID(u"mic"_s), std::optional<quint32>(4));
    QCOMPARE(catalog.deviceID(u"out.monitor"_s), std::nullopt);
    // UIDs are matched exactly; only the sorting ignores case.
    QCOMPARE(catalog.deviceID(u"MIC"_s), std::nullopt);
    QCOMPARE(catalog.deviceID(QString()), std::nullopt);
}

void TestAudioDeviceCatalog::defaultInputIsRunningSomewhere_data()
{
    QTest::addColumn<AudioSourceListing>("listing");
    QTest::addColumn<bool>("running");

    // Two of the three sources are running, so a check for any running source would wrongly answer
    // true in the idle and the no-default rows.
    const QList<AudioSourceInfo> sources {
        source(1, u"idle-mic"_s, u"Idle"_s),
        source(2, u"busy-mic"_s, u"Busy"_s, false, true),
        source(3, u"out.monitor"_s, u"Monitor"_s, true, true),
    };
    QTest::newRow("default recorded") << AudioSourceListing {sources, u"busy-mic"_s} << true;
    QTest::newRow("default idle") << AudioSourceListing {sources, u"idle-mic"_s} << false;
    // Running and default, yet still false: recording what the speakers play does not mean a
    // microphone is in use.
    QTest::newRow("monitor as default") << AudioSourceListing {sources, u"out.monitor"_s} << false;
    QTest::newRow("no default") << AudioSourceListing {sources, QString()} << false;
    QTest::newRow("default not listed") << AudioSourceListing {sources, u"gone"_s} << false;
    QTest::newRow("no server") << AudioSourceListing {} << false;
}

void TestAudioDeviceCatalog::defaultInputIsRunningSomewhere()
{
    QFETCH(AudioSourceListing, listing);
    QFETCH(bool, running);
    FakeAudioSourceDirectory directory;
    directory.listing = listing;
    QCOMPARE(AudioDeviceCatalog(directory).defaultInputIsRunningSomewhere(), running);
}

TAMSO_TEST_GUILESS_MAIN(TestAudioDeviceCatalog)

#include "TestAudioDeviceCatalog.moc"
