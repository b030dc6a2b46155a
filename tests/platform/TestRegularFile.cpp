/*
 * Checks a capped read of whatever lies at a path: nothing, a regular file, a link, or something
 * that is no file at all. The table names a kind and the expected outcome; the test builds that
 * kind in a fresh temporary folder, reads it with a cap of 64 bytes and compares status, contents
 * and file information. A second test makes sure that a large cap does not cost memory for a small
 * file.
 */
#include "TestMain.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Qt Test keeps column values by their metatype, so the status needs one to be a column. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(RegularFileReading::Status)

// What lies at one of the app's paths, read as the stores read their files.
class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void whatLiesThere_data();
    void whatLiesThere();
    void memoryFollowsTheFileNotTheCap();
};

void TestRegularFile::whatLiesThere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<RegularFileReading::Status>("status");
    QTest::addColumn<QByteArray>("contents");

    using S = RegularFileReading::Status;
    QTest::newRow("nothing") << u"missing"_s << S::Missing << QByteArray();
    QTest::newRow("a file") << u"file"_s << S::Read << QByteArray("{\"a\": 1}");
    QTest::newRow("an empty file") << u"empty"_s << S::Read << QByteArray();
    // The cap is inclusive: 64 bytes are read in full. With 65 the file is refused with empty
    // contents, not cut to the first 64.
    QTest::newRow("a file at the cap") << u"at cap"_s << S::Read << QByteArray(64, 'x');
    QTest::newRow("a file past the cap") << u"past cap"_s << S::Unreadable << QByteArray();
    QTest::newRow("a folder") << u"folder"_s << S::Unreadable << QByteArray();
    // Opening a FIFO for reading normally blocks until a writer comes, so the read has to avoid
    // that wait and then refuse the FIFO.
    QTest::newRow("a FIFO nobody writes to") << u"fifo"_s << S::Unreadable << QByteArray();
    QTest::newRow("a socket") << u"socket"_s << S::Unreadable << QByteArray();
    QTest::newRow("a file without permission") << u"no permission"_s << S::Unreadable << QByteArray();
    // Links are followed: the contents are those of the target.
    QTest::newRow("a link to a file") << u"link"_s << S::Read << QByteArray("linked");
}

void TestRegularFile::whatLiesThere()
{
    QFETCH(QString, kind);
    QFETCH(RegularFileReading::Status, status);
    QFETCH(QByteArray, contents);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(u"meetings.json"_s);
    // Declared here and not in its branch because a QLocalServer removes its socket when it
    // closes; it must still be there when the path is read.
    QLocalServer socket;
    // The file closes as the lambda returns, which flushes the bytes before the read below.
    const auto write = [&](const QString& at, const QByteArray& bytes) {
        QFile file(at);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    if (kind == u"file"_s || kind == u"at cap"_s || kind == u"empty"_s)
        write(path, contents);
    else if (kind == u"past cap"_s)
        write(path, QByteArray(65, 'x'));
    else if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(path));
    else if (kind == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"socket"_s)
        QVERIFY(socket.listen(path));
    else if (kind == u"no permission"_s) {
        write(path, "secret");
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        // Permission bits do not stop root, so under that user the file would be read and the row
        // would fail.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
    } else if (kind == u"link"_s) {
        write(root.filePath(u"target"_s), contents);
        QVERIFY(QFile::link(root.filePath(u"target"_s), path));
    }

    QElapsedTimer clock;
    clock.start();
    const RegularFileReading reading = RegularFile::read(path, 64);
    // Never a wait: a FIFO with no writer answers at once.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(reading.status, status);
    QCOMPARE(reading.contents, contents);
    // A refused file still comes with its information; only a missing one has none.
    QCOMPARE(reading.info.has_value(), status != RegularFileReading::Status::Missing);
}

// A small file under a large cap takes memory by its size: the stores cap
// "meetings.json" at a gigabyte.
void TestRegularFile::memoryFollowsTheFileNotTheCap()
{
    QTemporaryDir root;
    const QString path = root.filePath(u"history.json"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[]");
    // Needed before the read: QFile buffers its writes, and the object lives on to the end of the
    // test.
    file.close();
    const RegularFileReading reading = RegularFile::read(path, qint64(1) << 30);
    QCOMPARE(reading.status, RegularFileReading::Status::Read);
    QCOMPARE(reading.contents, QByteArray("[]"));
    // The cap is 2^30 bytes and the file has 2. A buffer reserved by the cap would show here as a
    // capacity of about a gigabyte, even though the contents were right.
    QVERIFY(reading.contents.capacity() < 4096);
}

TAMSO_TEST_GUILESS_MAIN(TestRegularFile)
#include "TestRegularFile.moc"
