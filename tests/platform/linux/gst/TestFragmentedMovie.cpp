/*
 * Checks which remains of a fragmented movie count as holding a complete fragment. The helpers
 * assemble movies byte by byte from boxes with filler content, so a row can cut a box short or
 * give it a false size; the bytes go to a temporary file whose path is handed to FragmentedMovie.
 * A second test puts something other than a regular file at that path.
 */
#include "TestMain.h"
#include "platform/linux/gst/FragmentedMovie.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Writes the lowest `bytes` bytes of value, highest first: 708 in four bytes is 00 00 02 c4.
QByteArray bigEndian(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

// One box: its size, type and `payload` bytes of content.
QByteArray box(const char* type, int payload)
{
    // The size field counts the eight header bytes too, so a payload of 700 gives 708.
    return bigEndian(quint64(8 + payload), 4) + QByteArray(type, 4) + QByteArray(payload, 'x');
}

// A box with its size in the 64-bit field.
QByteArray largeBox(const char* type, int payload)
{
    // The 1 in the short field points to the long one, whose size counts all 16 header bytes: a
    // payload of 4000 gives 4016.
    return bigEndian(1, 4) + QByteArray(type, 4) + bigEndian(quint64(16 + payload), 8) + QByteArray(payload, 'x');
}

// Returns a null string if the bytes could not be written in full. The file is closed on return,
// so its buffered bytes have reached the file before the path is used.
QString written(const QTemporaryDir& folder, const QByteArray& bytes)
{
    const QString path = folder.filePath(u"movie.mp4"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

// What is left of a movie whose writing stopped: kept when a player still finds
// a whole fragment in it.
class TestFragmentedMovie : public QObject
{
    Q_OBJECT

private slots:
    void wholeFragments_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");

        // 24 bytes of ftyp and 708 of moov, the start that the fragments need.
        const QByteArray header = box("ftyp", 16) + box("moov", 700);
        QTest::newRow("a header and one fragment") << header + box("moof", 120) + box("mdat", 4000) << true;
        // The later mdat has 900 of its 4008 bytes, but the fragment before it is whole and is
        // enough.
        QTest::newRow("the second fragment cut short")
            << header + box("moof", 120) + box("mdat", 4000) + box("moof", 120) + box("mdat", 4000).first(900) << true;
        QTest::newRow("the only fragment's samples cut short")
            << header + box("moof", 120) + box("mdat", 4000).first(2000) << false;
        QTest::newRow("a fragment's header without its samples") << header + box("moof", 120) << false;
        QTest::newRow("only the header") << header << false;
        QTest::newRow("the header cut short") << box("ftyp", 16) + box("moov", 700).first(300) << false;
        // Both boxes of the fragment are whole, yet without a moov nothing describes its tracks.
        QTest::newRow("a fragment without a header before it")
            << box("ftyp", 16) + box("moof", 120) + box("mdat", 40) << false;
        QTest::newRow("samples with a 64-bit size") << header + box("moof", 120) + largeBox("mdat", 4000) << true;
        // A size of 0 fits a file of whatever length, so it cannot show that the samples are all
        // there.
        QTest::newRow("samples running to wherever the file ends")
            << header + box("moof", 120) + bigEndian(0, 4) + QByteArray("mdat") + QByteArray(500, 'x') << false;
        QTest::newRow("a box smaller than its own header")
            << header + bigEndian(4, 4) + QByteArray("moof") + box("mdat", 40) << false;
        QTest::newRow("a size past the end of the file")
            << header + box("moof", 120) + bigEndian(0xffffffff, 4) + QByteArray("mdat") << false;
        // The largest 64-bit value: added to an offset it would wrap around to a small position.
        QTest::newRow("a 64-bit size past any file")
            << header + box("moof", 120) + bigEndian(1, 4) + QByteArray("mdat") + bigEndian(~quint64(0), 8) << false;
        QTest::newRow("an empty file") << QByteArray() << false;
        // Five bytes, fewer than one box header.
        QTest::newRow("not a movie") << QByteArray("movie") << false;
    }

    void wholeFragments()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        QTemporaryDir folder;
        const QString path = written(folder, bytes);
        // Without the bytes on disk, the rows that expect false would prove nothing.
        QVERIFY(!path.isEmpty());
        QCOMPARE(FragmentedMovie::holdsCompleteFragment(path), whole);
    }

    void onlyARegularFileIsRead_data()
    {
        QTest::addColumn<QString>("what");

        QTest::newRow("nothing there") << u"missing"_s;
        QTest::newRow("a folder") << u"folder"_s;
        QTest::newRow("a FIFO") << u"fifo"_s;
    }

    void onlyARegularFileIsRead()
    {
        QFETCH(QString, what);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"movie.mp4"_s);
        // The "missing" row takes neither branch and leaves the path empty.
        if (what == u"folder")
            QVERIFY(QDir().mkdir(path));
        else if (what == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // A FIFO without a writer would hold a blocking open forever.
        QVERIFY(!FragmentedMovie::holdsCompleteFragment(path));
    }
};

TAMSO_TEST_GUILESS_MAIN(TestFragmentedMovie)
#include "TestFragmentedMovie.moc"
